/*
 * Keeps a recipe's materials and cooking steps in order and reports changes to them through one
 * optional handler. An entry's setter stores the new value and then passes the change to the
 * manager that made the entry, whose Notify calls OnChange. State changes before its code is sent,
 * so a handler sees the new state, and an error it raises does not undo the change. The lock
 * guards Clear and the adding of materials, but not the entry setters or the adding of steps.
 */
#include "recipe/RciSubclass.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace m2l {

namespace {

// Counts bytes, not characters, and returns a view into value without copying.
std::string_view CutToFieldLimit(std::string_view value) {
  return value.size() > kMaxFieldBytes ? value.substr(0, kMaxFieldBytes) : value;
}

}  // namespace

void TManagementObject::Notify(std::uint8_t code, std::int32_t position, std::int32_t detail) {
  if (OnChange) OnChange(*this, code, position, detail);
}

void TManagementObject::Lock() {
  if (Locked) return;
  Locked = true;
  Notify(kCodeLocked, 0, 0);
}

void TManagementObject::Unlock() {
  if (!Locked) return;
  Locked = false;
  Notify(kCodeUnlocked, 0, 0);
}

void TManagementObject::NotifyQuietly(std::uint8_t code, std::int32_t position,
                                      std::int32_t detail) noexcept {
  // Destructors call this: a handler's error must not leave them.
  try {
    Notify(code, position, detail);
  } catch (...) {
  }
}

std::int32_t TCondimentList::Add(std::string_view name, std::string_view amount) {
  if (!records_) records_ = std::make_unique<Records>();
  Records& r = *records_;
  // The ends are 32-bit offsets, so the total must fit in one. Checking before the first Append
  // leaves the list's records as they were when this raises.
  if (r.bytes.Size() + name.size() + amount.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("condiment group longer than 4 GB");
  r.bytes.Append(name);
  r.ends.push_back(static_cast<std::uint32_t>(r.bytes.Size()));
  r.bytes.Append(amount);
  r.ends.push_back(static_cast<std::uint32_t>(r.bytes.Size()));
  return Count() - 1;
}

void TCondimentList::Reserve(std::size_t records, std::size_t bytes) {
  if (!records_) records_ = std::make_unique<Records>();
  records_->bytes.Reserve(records_->bytes.Size() + bytes);
  // reserve takes a total, not an increase, and each record needs two ends.
  records_->ends.reserve(records_->ends.size() + 2 * records);
}

std::int32_t TCondimentList::Count() const {
  return records_ ? static_cast<std::int32_t>(records_->ends.size() / 2) : 0;
}

std::string_view TCondimentList::Field(std::int32_t position, std::size_t which) const {
  // With no records allocated Count() is 0, so every position raises here before records_ is
  // dereferenced.
  if (position < 0 || position >= Count()) throw EListError(position);
  const std::size_t k = static_cast<std::size_t>(position) * 2 + which;
  // A field begins where the one before it ends. After Add("salt", "5g") and Add("oil", "10ml")
  // the ends are 4, 6, 9, 13; the name at position 1 has k = 2 and spans bytes 6 to 9, "oil".
  const std::size_t begin = k == 0 ? 0 : records_->ends[k - 1];
  return {records_->bytes.Data() + begin, records_->ends[k] - begin};
}

std::string_view TCondimentList::NameAt(std::int32_t position) const { return Field(position, 0); }

std::string_view TCondimentList::AmountAt(std::int32_t position) const {
  return Field(position, 1);
}

TCondimentRec TCondimentList::Get(std::int32_t position) const {
  return {std::string(NameAt(position)), std::string(AmountAt(position))};
}

void TCondimentList::SetTitle(std::string_view title) {
  // Cut before comparing: a longer title whose first 255 bytes equal the held one then counts as
  // no change.
  title = CutToFieldLimit(title);
  if (Title == title) return;
  Title = title;
  if (Owner != nullptr) Owner->Changed(kDetailTitle);
}

void TMaterialManItem::SetKind(std::uint8_t kind) {
  if (Kind == kind) return;
  Kind = kind;
  Changed(kDetailKind);
}

void TMaterialManItem::SetName(std::string_view name) {
  name = CutToFieldLimit(name);
  if (Name == name) return;
  Name = name;
  Changed(kDetailName);
}

void TMaterialManItem::SetAmount(std::string_view amount) {
  amount = CutToFieldLimit(amount);
  if (Amount == amount) return;
  Amount = amount;
  Changed(kDetailAmount);
}

void TMaterialManItem::Changed(std::int32_t detail) {
  if (Index >= 0 && OwnerNotify) OwnerNotify(kCodeEntryChanged, Index, detail);
}

// No handler can be bound while the constructor runs, so code 9 reaches
// nobody; it is sent all the same, as the last step of construction.
TMaterialManagement::TMaterialManagement() { Notify(kCodeCreated, 0, 0); }

TMaterialManagement::~TMaterialManagement() {
  Locked = false;
  // Emptied before code 4 goes out, so the handler finds Count() at 0. The code is sent even if
  // there were no entries.
  items_.clear();
  NotifyQuietly(kCodeCleared, 0, 0);
  // The handler is removed before code 10, which therefore reaches nobody.
  OnChange = nullptr;
  NotifyQuietly(kCodeDestroyed, 0, 0);
}

TMaterialManItem& TMaterialManagement::Add() {
  if (Locked) throw ELock();
  TMaterialManItem& added = items_.emplace_back();
  added.OwnerNotify = TOwnerNotify(*this);
  const auto position = static_cast<std::int32_t>(items_.size() - 1);
  // Index and OwnerNotify are set before code 2, so a handler that edits the new entry at once
  // causes code 11 with the right position.
  added.Index = position;
  Notify(kCodeEntryAdded, position, 0);
  return added;
}

void TMaterialManagement::Clear() {
  if (Locked) throw ELock();
  items_.clear();
  Notify(kCodeCleared, 0, 0);
}

TMaterialManItem& TMaterialManagement::Items(std::int32_t position) const {
  if (position < 0 || position >= Count()) throw EListError(position);
  return const_cast<TMaterialManItem&>(items_[static_cast<std::size_t>(position)]);
}

TMethodManagement::TMethodManagement() { Notify(kCodeCreated, 0, 0); }

TMethodManagement::~TMethodManagement() {
  Locked = false;
  if (!steps_.empty()) {
    steps_.clear();
    NotifyQuietly(kCodeCleared, 0, 0);
  }
  // Sent while the handler is still bound, so code 10 reaches it here, unlike in the materials'
  // destructor.
  NotifyQuietly(kCodeDestroyed, 0, 0);
  OnChange = nullptr;
}

StringList& TMethodManagement::Add() {
  StringList& added = *steps_.emplace_back(std::make_unique<StringList>());
  Added();
  return added;
}

void TMethodManagement::AddEmpty() {
  steps_.emplace_back();
  Added();
}

void TMethodManagement::Added() {
  Notify(kCodeEntryAdded, static_cast<std::int32_t>(steps_.size() - 1), 0);
}

void TMethodManagement::Clear() {
  if (Locked) throw ELock();
  if (steps_.empty()) return;
  steps_.clear();
  Notify(kCodeCleared, 0, 0);
}

StringList& TMethodManagement::Items(std::int32_t position) const {
  if (position < 0 || position >= Count()) throw EListError(position);
  std::unique_ptr<StringList>& step = steps_[static_cast<std::size_t>(position)];
  // Fills the empty slot for good, so later calls return the same list; even this const call can
  // allocate.
  if (!step) step = std::make_unique<StringList>();
  return *step;
}

std::string_view TMethodManagement::Text(std::int32_t position) const {
  if (position < 0 || position >= Count()) throw EListError(position);
  const std::unique_ptr<StringList>& step = steps_[static_cast<std::size_t>(position)];
  return step ? step->Text() : std::string_view();
}

}  // namespace m2l
