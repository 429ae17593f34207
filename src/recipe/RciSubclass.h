#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteBuffer.h"
#include "platform/Errors.h"
#include "platform/StringList.h"

namespace m2l {

// Raised when a locked manager is asked to change.
class ELock : public Exception {
 public:
  ELock() : Exception("クラスはロックされています。") {}
};

// The codes a manager sends to its OnChange handler.
enum ChangeCode : std::uint8_t {
  kCodeLocked = 0,
  kCodeUnlocked = 1,
  kCodeEntryAdded = 2,  // position: the new entry's position
  kCodeCleared = 4,
  kCodeCreated = 9,
  kCodeDestroyed = 10,
  kCodeEntryChanged = 11,  // position: the entry's Index; detail: a ChangeDetail
};

// The detail of kCodeEntryChanged: what of the entry changed.
enum ChangeDetail : std::int32_t {
  kDetailKind = 1,
  kDetailName = 2,
  kDetailAmount = 3,
  kDetailTitle = 4,
};

// Strings set through the setters are cut to this many bytes.
inline constexpr std::size_t kMaxFieldBytes = 255;

class TManagementObject;

// (sender, code, position, detail). An exception it raises passes out of the
// operation that sent the code, except during destruction, where it is
// swallowed.
using TChangeEvent = std::function<void(TManagementObject& sender, std::uint8_t code,
                                        std::int32_t position, std::int32_t detail)>;

// Base of the three managers: a lock flag and a change event.
class TManagementObject {
 public:
  TManagementObject() = default;
  TManagementObject(const TManagementObject&) = delete;
  TManagementObject& operator=(const TManagementObject&) = delete;
  virtual ~TManagementObject() = default;

  // Calls OnChange with (*this, code, position, detail) when it is bound.
  virtual void Notify(std::uint8_t code, std::int32_t position, std::int32_t detail);
  // Locked becomes true, then Notify(0); nothing when already locked.
  virtual void Lock();
  // Locked becomes false, then Notify(1); nothing when not locked.
  virtual void Unlock();

  bool Locked = false;
  TChangeEvent OnChange;

 protected:
  // Notify for destructors: an error raised by the handler is swallowed.
  void NotifyQuietly(std::uint8_t code, std::int32_t position, std::int32_t detail) noexcept;
};

// A callback (code, position, detail) bound to a manager: calling it calls
// that manager's Notify. Empty (false) until a manager binds it. Every entry
// holds one; a pointer in place of a std::function keeps an entry at 128
// bytes.
class TOwnerNotify {
 public:
  TOwnerNotify() = default;
  explicit TOwnerNotify(TManagementObject& target) : target_(&target) {}

  explicit operator bool() const { return target_ != nullptr; }
  void operator()(std::uint8_t code, std::int32_t position, std::int32_t detail) const {
    target_->Notify(code, position, detail);
  }

 private:
  TManagementObject* target_ = nullptr;
};

struct TCondimentRec {
  std::string Name;
  std::string Amount;
  friend bool operator==(const TCondimentRec&, const TCondimentRec&) = default;
};

class TMaterialManItem;

// The condiment group of one material entry: a title and ordered records.
// The records' strings live in one buffer, allocated at the first Add, beside
// two 32-bit offsets a record: a record costs its bytes plus 8.
class TCondimentList {
 public:
  explicit TCondimentList(TMaterialManItem* owner) : Owner(owner) {}
  TCondimentList(const TCondimentList&) = delete;
  TCondimentList& operator=(const TCondimentList&) = delete;

  // Appends copies of the record's strings, uncut; returns its position.
  std::int32_t Add(const TCondimentRec& rec) { return Add(rec.Name, rec.Amount); }
  std::int32_t Add(std::string_view name, std::string_view amount);
  void Clear() { records_.reset(); }
  // Room for `records` more records holding `bytes` bytes in all, allocated
  // at once.
  void Reserve(std::size_t records, std::size_t bytes);
  std::int32_t Count() const;
  // The bytes of all names and amounts together.
  std::size_t TextBytes() const { return records_ ? records_->bytes.Size() : 0; }
  // A copy of the record at position; raises EListError outside the list.
  TCondimentRec Get(std::int32_t position) const;
  // The record's strings, valid until the list next changes; raise
  // EListError outside the list.
  std::string_view NameAt(std::int32_t position) const;
  std::string_view AmountAt(std::int32_t position) const;
  // Cut to 255 bytes; reports Changed(4) of Owner when the title changes.
  void SetTitle(std::string_view title);

  std::string Title;
  TMaterialManItem* Owner;  // not owned

 private:
  struct Records {
    ByteBuffer bytes;                 // name, amount, name, amount, ...
    std::vector<std::uint32_t> ends;  // where each of them ends in bytes
  };
  std::string_view Field(std::int32_t position, std::size_t which) const;

  std::unique_ptr<Records> records_;
};

// One material entry: a plain material (Kind 1) or a condiment group (Kind 2).
// The fields are ordered so that an entry takes 128 bytes besides the bytes
// of strings longer than the library keeps inline (15).
class TMaterialManItem {
 public:
  TMaterialManItem() : Condiments(this) {}
  TMaterialManItem(const TMaterialManItem&) = delete;
  TMaterialManItem& operator=(const TMaterialManItem&) = delete;

  void SetKind(std::uint8_t kind);
  void SetName(std::string_view name);
  void SetAmount(std::string_view amount);
  // Sends code 11 with Index and detail through OwnerNotify, when Index >= 0
  // and OwnerNotify is bound.
  void Changed(std::int32_t detail);

  std::uint8_t Kind = 0;
  std::int32_t Index = 0;
  std::string Name;
  std::string Amount;
  TCondimentList Condiments;
  TOwnerNotify OwnerNotify;
};

// The ordered material entries of a recipe, owned.
class TMaterialManagement : public TManagementObject {
 public:
  TMaterialManagement();
  ~TMaterialManagement() override;

  // Raises ELock when locked. Sends code 2 with the new position.
  TMaterialManItem& Add();
  // Raises ELock when locked. Sends code 4 on every call.
  void Clear();
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // Raises EListError outside 0 .. Count() - 1.
  TMaterialManItem& Items(std::int32_t position) const;

 private:
  // A deque keeps every entry where it was made, without an allocation of
  // its own: references stay valid as entries are added.
  std::deque<TMaterialManItem> items_;
};

// The ordered cooking steps of a recipe, each a string list, owned. A step
// that holds no line is kept as an empty slot (8 bytes) until Items asks
// for it, so that a recipe of millions of empty steps costs little.
class TMethodManagement : public TManagementObject {
 public:
  TMethodManagement();
  ~TMethodManagement() override;

  // Does not look at the lock. Sends code 2 with the new position.
  StringList& Add();
  // As Add, but the new empty step gets its list only when Items first asks
  // for it.
  void AddEmpty();
  // Raises ELock when locked. Sends code 4 only when a step was held.
  void Clear();
  std::int32_t Count() const { return static_cast<std::int32_t>(steps_.size()); }
  // Raises EListError outside 0 .. Count() - 1.
  StringList& Items(std::int32_t position) const;
  // The step's rendered text (StringList::Text), without making a list for
  // an empty step; raises EListError outside 0 .. Count() - 1.
  std::string_view Text(std::int32_t position) const;

 private:
  void Added();

  // mutable: Items makes an empty step's list when it is first asked for.
  mutable std::deque<std::unique_ptr<StringList>> steps_;
};

}  // namespace m2l
