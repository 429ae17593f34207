/*
 * Exercises the in-memory recipe model: default values, change codes, locking, indexed access,
 * clearing and destruction. Many tests bind a Recorder to one or more managers, run an operation
 * and compare the result of Take with an expected list, so the order of the codes is checked as
 * well as their content. Take also empties the record, which lets a test discard the codes its
 * setup caused. A Recorder has to be declared before the managers it is bound to, because their
 * destructors can still call it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "recipe/RciClass.h"
#include "recipe/RciFormat.h"
#include "recipe/RciSubclass.h"

namespace m2l {
namespace {

// One code as the handler received it. Sender is compared by address, so a value stays comparable
// after its manager is destroyed. The printed form omits Sender, so two values that differ only in
// their manager look alike in a failure message.
struct Sent {
  const TManagementObject* Sender;
  int Code;
  int Position;
  int Detail;
  friend bool operator==(const Sent&, const Sent&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << "{" << s.Code << ", " << s.Position << ", " << s.Detail << "}";
  }
};

// Records every code that reaches the managers it is bound to.
class Recorder {
 public:
  // The handler captures this Recorder by pointer, so the Recorder must stay at the same address
  // for as long as the manager can send codes.
  void Bind(TManagementObject& manager) {
    manager.OnChange = [this](TManagementObject& sender, std::uint8_t code, std::int32_t position,
                              std::int32_t detail) {
      sent.push_back({&sender, code, position, detail});
      // The code is stored before the throw, so even a code whose handler fails shows up in Take.
      if (code == throw_on) throw std::runtime_error("handler failed");
    };
  }
  // Hands over the collected codes and leaves an empty list behind, so each call covers only what
  // was sent since the previous one.
  std::vector<Sent> Take() { return std::exchange(sent, {}); }

  std::vector<Sent> sent;
  // Codes arrive as unsigned bytes, so -1 matches none of them and the handler never throws unless
  // a test sets another value.
  int throw_on = -1;
};

TEST(RecipeModel, NewRecipeHoldsTheClearedValues) {
  const TRecipeManagement recipe;
  EXPECT_FALSE(recipe.Locked);
  // Genre and Servings start at nonzero values, 12 and 3; TRecipeManagement::Clear has to bring
  // back the same two.
  EXPECT_EQ(recipe.Genre, 12);
  EXPECT_EQ(recipe.Servings, 3);
  EXPECT_TRUE(recipe.CookingTimeInMinutes);
  EXPECT_FALSE(recipe.HasCookingTime);
  EXPECT_EQ(recipe.CookingTime, 0);
  EXPECT_FALSE(recipe.HasCost);
  EXPECT_EQ(recipe.Cost, 0);
  EXPECT_FALSE(recipe.HasCalories);
  EXPECT_EQ(recipe.Calories, 0);
  EXPECT_EQ(recipe.ExtraByte, 0);
  EXPECT_EQ(recipe.HasMaker, 0);
  EXPECT_EQ(recipe.HasDishPhoto, 0);
  EXPECT_EQ(recipe.Maker.HasPhoto, 0);
  for (const std::string* s :
       {&recipe.DishName, &recipe.CatchPhrase, &recipe.ExtraText, &recipe.Maker.Name,
        &recipe.Maker.Detail1, &recipe.Maker.Detail2, &recipe.Maker.Detail3})
    EXPECT_TRUE(s->empty());
  EXPECT_EQ(recipe.Materials.Count(), 0);
  EXPECT_EQ(recipe.Steps.Count(), 0);
  EXPECT_EQ(recipe.AdditionalInfo.Count(), 0);
  EXPECT_TRUE(recipe.DishPhoto.Empty());
  EXPECT_TRUE(recipe.Maker.Photo.Empty());
  EXPECT_TRUE(recipe.ExtraPicture.Empty());
}

TEST(RecipeModel, SettersCutTo255BytesAndReportOnlyChanges) {
  Recorder recorder;
  TMaterialManagement materials;
  recorder.Bind(materials);
  TMaterialManItem& entry = materials.Add();
  recorder.Take();

  const std::string long_name(300, 'n');
  entry.SetName(long_name);
  // The 300 bytes are cut to the limit before they are stored. The comparison with the old value
  // also uses the cut text, so the three SetName calls send one code between them.
  EXPECT_EQ(entry.Name, long_name.substr(0, kMaxFieldBytes));
  entry.SetName(long_name);                            // same after the cut
  entry.SetName(long_name.substr(0, kMaxFieldBytes));  // same bytes
  EXPECT_EQ(recorder.Take(), (std::vector<Sent>{{&materials, kCodeEntryChanged, 0, kDetailName}}));

  // Each setter compares with its own field. Amount was still empty here, so this counts as a
  // change although the name already holds the same bytes.
  entry.SetAmount(entry.Name);  // equals the name, not the amount
  EXPECT_EQ(entry.Amount, entry.Name);
  entry.SetKind(0);  // unchanged
  entry.SetKind(rci::kKindCondimentGroup);
  entry.Condiments.SetTitle(std::string(256, 't'));
  // The 256 bytes above were cut to 255, so this call brings nothing new and only one title code
  // is expected.
  entry.Condiments.SetTitle(std::string(255, 't'));
  EXPECT_EQ(entry.Condiments.Title, std::string(255, 't'));
  EXPECT_EQ(recorder.Take(), (std::vector<Sent>{{&materials, kCodeEntryChanged, 0, kDetailAmount},
                                                {&materials, kCodeEntryChanged, 0, kDetailKind},
                                                {&materials, kCodeEntryChanged, 0, kDetailTitle}}));
}

TEST(RecipeModel, EntryOutsideAManagerOrWithNegativeIndexReportsNothing) {
  // With no manager behind the entry the setters still store their values; only the report is
  // dropped.
  TMaterialManItem loose;
  loose.SetName("a");
  loose.Condiments.SetTitle("b");
  EXPECT_EQ(loose.Name, "a");
  EXPECT_EQ(loose.Condiments.Owner, &loose);

  Recorder recorder;
  TMaterialManagement materials;
  recorder.Bind(materials);
  TMaterialManItem& entry = materials.Add();
  recorder.Take();
  // A negative index silences both the setter and a direct call of Changed, even though the entry
  // still belongs to a bound manager.
  entry.Index = -1;
  entry.SetName("x");
  entry.Changed(kDetailName);
  EXPECT_TRUE(recorder.Take().empty());
}

TEST(RecipeModel, AddSendsPositionsAndSetsIndex) {
  Recorder recorder;  // outlives the managers, whose destructors send codes
  TMaterialManagement materials;
  TMethodManagement steps;
  recorder.Bind(materials);
  recorder.Bind(steps);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(materials.Add().Index, i);
  steps.Add();
  steps.AddEmpty();  // the loader's Add: the list is made when first asked for
  // SetText on a step sends no code of its own: the expected list below holds just the three
  // additions for steps.
  steps.Add().SetText("c");
  EXPECT_EQ(&materials.Items(2), &materials.Items(2));
  EXPECT_EQ(recorder.Take(), (std::vector<Sent>{{&materials, kCodeEntryAdded, 0, 0},
                                                {&materials, kCodeEntryAdded, 1, 0},
                                                {&materials, kCodeEntryAdded, 2, 0},
                                                {&steps, kCodeEntryAdded, 0, 0},
                                                {&steps, kCodeEntryAdded, 1, 0},
                                                {&steps, kCodeEntryAdded, 2, 0}}));
  EXPECT_EQ(steps.Count(), 3);
  EXPECT_EQ(steps.Text(1), "");
  // Text ends a line with CR LF even when it is the last, so "c" comes back as "c\r\n", while a
  // step without lines gives an empty string.
  EXPECT_EQ(steps.Text(2), "c\r\n");
  EXPECT_EQ(steps.Items(1).Count(), 0);
  // The list made by the first request must be kept by the step; otherwise this line would be lost
  // and Text(1) would stay empty.
  steps.Items(1).Add("b");
  EXPECT_EQ(&steps.Items(1), &steps.Items(1));
  EXPECT_EQ(steps.Text(1), "b\r\n");
  // With three steps the valid positions are 0 to 2, so 3 is the first one past the end.
  EXPECT_THROW(steps.Text(3), EListError);
}

TEST(RecipeModel, ClearOfMaterialsAlwaysReportsClearOfStepsOnlyWhenItHeldSteps) {
  Recorder recorder;  // outlives the managers, whose destructors send codes
  TMaterialManagement materials;
  TMethodManagement steps;
  recorder.Bind(materials);
  recorder.Bind(steps);
  materials.Clear();
  steps.Clear();
  EXPECT_EQ(recorder.Take(), (std::vector<Sent>{{&materials, kCodeCleared, 0, 0}}));

  materials.Add();
  steps.Add().SetText("a");
  recorder.Take();
  materials.Clear();
  steps.Clear();
  EXPECT_EQ(materials.Count(), 0);
  EXPECT_EQ(steps.Count(), 0);
  EXPECT_EQ(recorder.Take(),
            (std::vector<Sent>{{&materials, kCodeCleared, 0, 0}, {&steps, kCodeCleared, 0, 0}}));
}

TEST(RecipeModel, LockAndUnlockSendOnceAndGuardTheManagers) {
  Recorder recorder;  // outlives the managers, whose destructors send codes
  TMaterialManagement materials;
  TMethodManagement steps;
  recorder.Bind(materials);
  recorder.Bind(steps);
  materials.Add();
  recorder.Take();

  materials.Unlock();  // not locked: nothing
  materials.Lock();
  materials.Lock();
  steps.Lock();
  EXPECT_EQ(recorder.Take(),
            (std::vector<Sent>{{&materials, kCodeLocked, 0, 0}, {&steps, kCodeLocked, 0, 0}}));

  EXPECT_THROW(materials.Add(), ELock);
  EXPECT_THROW(materials.Clear(), ELock);
  // A refused call changes nothing and sends nothing: the entry is still there, and the next Take
  // shows no added or cleared code for materials.
  EXPECT_EQ(materials.Count(), 1);
  EXPECT_THROW(steps.Clear(), ELock);
  steps.Add();  // does not look at the lock
  EXPECT_EQ(steps.Count(), 1);
  // Setters of a locked manager's entry do not look at the lock either.
  materials.Items(0).SetName("x");
  EXPECT_EQ(recorder.Take(), (std::vector<Sent>{{&steps, kCodeEntryAdded, 0, 0},
                                                {&materials, kCodeEntryChanged, 0, kDetailName}}));

  materials.Unlock();
  materials.Unlock();
  EXPECT_FALSE(materials.Locked);
  EXPECT_EQ(recorder.Take(), (std::vector<Sent>{{&materials, kCodeUnlocked, 0, 0}}));
}

TEST(RecipeModel, ELockCarriesTheSystemMessage) {
  TMaterialManagement materials;
  materials.Lock();
  try {
    materials.Add();
    FAIL() << "no ELock";
  } catch (const Exception& e) {
    // The comparison is byte by byte, so this literal and the message must be compiled to the same
    // encoding.
    EXPECT_STREQ(e.what(), "クラスはロックされています。");
  }
}

TEST(RecipeModel, IndexErrorsNameTheIndex) {
  TMaterialManagement materials;
  TMethodManagement steps;
  materials.Add();
  // Runs one access that must fail and checks the index twice: as the value in the exception and
  // as decimal digits within its text.
  const auto expect_index = [](auto&& call, long long index) {
    try {
      call();
      ADD_FAILURE() << "no EListError for " << index;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Index(), index);
      EXPECT_NE(std::string(e.what()).find(std::to_string(index)), std::string::npos) << e.what();
    }
  };
  expect_index([&] { materials.Items(1); }, 1);
  expect_index([&] { materials.Items(-1); }, -1);
  expect_index([&] { steps.Items(0); }, 0);
  // The nested condiment list raises the same error type and reports its own index 7, not the
  // valid index 0 of the entry.
  expect_index([&] { materials.Items(0).Condiments.Get(7); }, 7);
}

TEST(RecipeModel, CondimentListKeepsUncutCopiesInOrder) {
  TMaterialManItem entry;
  // The 300-byte second field is longer than the 255 bytes the entry setters allow, so the
  // equality check on Get(0) shows that condiment records bypass that cut.
  const TCondimentRec salt{"salt", std::string(300, 'a')};
  EXPECT_EQ(entry.Condiments.Add(salt), 0);
  EXPECT_EQ(entry.Condiments.Add({"vinegar", "1"}), 1);
  EXPECT_EQ(entry.Condiments.Get(0), salt);
  EXPECT_EQ(entry.Condiments.Get(1).Name, "vinegar");
  entry.Condiments.Clear();
  EXPECT_EQ(entry.Condiments.Count(), 0);
}

TEST(RecipeModel, ClearAndClearMakerTouchOnlyTheirFields) {
  TRecipeManagement recipe;
  // Each value differs from the cleared one, so a field that was reset can be told from one left
  // alone. The lambda runs again before the second half because Clear has emptied most of the
  // recipe.
  const auto fill = [&] {
    recipe.DishName = "d";
    recipe.CatchPhrase = "c";
    recipe.Genre = 1;
    recipe.ExtraByte = 2;
    recipe.HasCost = true;
    recipe.Cost = 3;
    recipe.CookingTimeInMinutes = false;
    recipe.HasCookingTime = true;
    recipe.CookingTime = 4;
    recipe.Servings = 5;
    recipe.HasCalories = true;
    recipe.Calories = 6;
    recipe.ExtraText = "e";
    recipe.HasDishPhoto = 1;
    recipe.DishPhoto = Picture{1, 1, 1, "jpeg", nullptr};
    recipe.ExtraPicture = Picture{2, 1, 1, "jpeg", nullptr};
    // The CR LF splits this into two lines, which is why the count after ClearMaker is 2.
    recipe.AdditionalInfo.SetText("a\r\nb");
    recipe.Materials.Add();
    recipe.Steps.Add();
    recipe.HasMaker = 1;
    recipe.Maker = TMakerInfo{"n", "1", "2", "3", 1, Picture{1, 1, 3, "jpeg", nullptr}};
  };

  fill();
  recipe.Clear();
  EXPECT_EQ(recipe.DishName, "");
  EXPECT_EQ(recipe.CatchPhrase, "");
  EXPECT_EQ(recipe.Genre, 12);
  EXPECT_EQ(recipe.ExtraByte, 0);
  EXPECT_FALSE(recipe.HasCost);
  EXPECT_EQ(recipe.Cost, 0);
  EXPECT_TRUE(recipe.CookingTimeInMinutes);
  EXPECT_FALSE(recipe.HasCookingTime);
  EXPECT_EQ(recipe.CookingTime, 0);
  EXPECT_EQ(recipe.Servings, 3);
  EXPECT_FALSE(recipe.HasCalories);
  EXPECT_EQ(recipe.Calories, 0);
  EXPECT_EQ(recipe.ExtraText, "");
  EXPECT_EQ(recipe.HasDishPhoto, 0);
  EXPECT_TRUE(recipe.DishPhoto.Empty());
  EXPECT_EQ(recipe.AdditionalInfo.Count(), 0);
  EXPECT_EQ(recipe.Materials.Count(), 0);
  EXPECT_EQ(recipe.Steps.Count(), 0);
  EXPECT_EQ(recipe.ExtraPicture.Width, 2);  // not touched
  EXPECT_EQ(recipe.HasMaker, 1);
  EXPECT_EQ(recipe.Maker.Name, "n");
  EXPECT_EQ(recipe.Maker.HasPhoto, 1);
  EXPECT_FALSE(recipe.Maker.Photo.Empty());

  fill();
  recipe.ClearMaker();
  EXPECT_EQ(recipe.HasMaker, 0);
  EXPECT_EQ(recipe.Maker.Name, "");
  EXPECT_EQ(recipe.Maker.Detail1, "");
  EXPECT_EQ(recipe.Maker.Detail2, "");
  EXPECT_EQ(recipe.Maker.Detail3, "");
  EXPECT_EQ(recipe.Maker.HasPhoto, 0);
  EXPECT_TRUE(recipe.Maker.Photo.Empty());
  EXPECT_EQ(recipe.DishName, "d");
  EXPECT_EQ(recipe.Servings, 5);
  EXPECT_EQ(recipe.Materials.Count(), 1);
  EXPECT_EQ(recipe.Steps.Count(), 1);
  EXPECT_EQ(recipe.AdditionalInfo.Count(), 2);
  EXPECT_FALSE(recipe.DishPhoto.Empty());
}

TEST(RecipeModel, LockedRecipeRefusesClearAndLoadsButNotClearMaker) {
  TRecipeManagement recipe;
  recipe.DishName = "kept";
  recipe.HasMaker = 1;
  recipe.Lock();
  EXPECT_THROW(recipe.Clear(), ELock);
  // A locked recipe raises before it opens the file: no open error.
  EXPECT_THROW(recipe.LoadFromFile("/nonexistent/recipe.rci"), ELock);
  std::istringstream stream("Mirel's Recipe Recipe File");
  // The lock is checked before the load alters the recipe, so DishName keeps its value.
  EXPECT_THROW(recipe.LoadFromStream(stream), ELock);
  EXPECT_EQ(recipe.DishName, "kept");
  recipe.ClearMaker();
  EXPECT_EQ(recipe.HasMaker, 0);
}

TEST(RecipeModel, ClearWithALockedManagerHasResetThePlainFields) {
  for (const bool lock_steps : {false, true}) {
    TRecipeManagement recipe;
    recipe.DishName = "d";
    recipe.Genre = 1;
    recipe.CatchPhrase = "c";
    recipe.Materials.Add();
    recipe.Steps.Add();
    (lock_steps ? static_cast<TManagementObject&>(recipe.Steps) : recipe.Materials).Lock();
    // Here the recipe itself is unlocked and the error comes from a manager partway through, with
    // no rollback. Plain fields go first, then Materials, then Steps, then CatchPhrase. Locked
    // Materials therefore keep their entry, while locked Steps stop the call after Materials has
    // dropped to 0.
    EXPECT_THROW(recipe.Clear(), ELock);
    EXPECT_EQ(recipe.DishName, "");
    EXPECT_EQ(recipe.Genre, 12);
    EXPECT_EQ(recipe.CatchPhrase, "c");  // step 4 is not reached
    EXPECT_EQ(recipe.Materials.Count(), lock_steps ? 0 : 1);
    EXPECT_EQ(recipe.Steps.Count(), 1);
  }
}

TEST(RecipeModel, HandlerErrorsPassOutOfTheOperationThatSentTheCode) {
  Recorder recorder;
  TMaterialManagement materials;
  recorder.Bind(materials);
  recorder.throw_on = kCodeEntryAdded;
  EXPECT_THROW(materials.Add(), std::runtime_error);
  EXPECT_EQ(materials.Count(), 1);  // the code is sent after the append
  recorder.throw_on = kCodeEntryChanged;
  EXPECT_THROW(materials.Items(0).SetName("x"), std::runtime_error);
  // The name is stored before the code is sent, so a failing handler does not undo it.
  EXPECT_EQ(materials.Items(0).Name, "x");
  recorder.throw_on = kCodeLocked;
  EXPECT_THROW(materials.Lock(), std::runtime_error);
  // The lock also stays in place after the handler's error, so a caller that catches it still has
  // a locked manager.
  EXPECT_TRUE(materials.Locked);
}

TEST(RecipeModel, DestructionSendsItsCodesAndNeverRaises) {
  struct Case {
    const char* name;
    bool add_steps;
    bool lock;
    bool handler_throws;
  };
  for (const Case& c : {Case{"plain", false, false, false}, Case{"with steps", true, false, false},
                        Case{"locked", true, true, false}, Case{"throwing", true, true, true}}) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    auto materials = std::make_unique<TMaterialManagement>();
    auto steps = std::make_unique<TMethodManagement>();
    recorder.Bind(*materials);
    recorder.Bind(*steps);
    materials->Add();
    if (c.add_steps) steps->Add();
    if (c.lock) {
      materials->Lock();
      steps->Lock();
    }
    // Drops the added and locked codes, leaving only those sent by the destructors.
    recorder.Take();
    // Set after the setup and aimed at the cleared code, so the last case also shows that a
    // failure there does not keep steps from sending its destroyed code.
    if (c.handler_throws) recorder.throw_on = kCodeCleared;
    // Taken before the reset, which leaves the smart pointers null; afterwards these serve only as
    // addresses to compare.
    const TManagementObject* m = materials.get();
    const TManagementObject* s = steps.get();
    EXPECT_NO_THROW(materials.reset());
    EXPECT_NO_THROW(steps.reset());
    // No code 1 for the lock; the material handler is gone before code 10.
    std::vector<Sent> expected{{m, kCodeCleared, 0, 0}};
    // Steps report a clear only if they held something: the plain case expects two codes in total,
    // the other three cases expect three.
    if (c.add_steps) expected.push_back({s, kCodeCleared, 0, 0});
    expected.push_back({s, kCodeDestroyed, 0, 0});
    EXPECT_EQ(recorder.Take(), expected);
  }
}

TEST(RecipeModel, RecipeDestructionFreesMaterialsBeforeSteps) {
  Recorder recorder;
  auto recipe = std::make_unique<TRecipeManagement>();
  recipe->Steps.Add();
  recipe->Lock();
  recipe->Materials.Lock();
  // Binding comes after the setup, so the additions and locks above leave no codes to discard.
  recorder.Bind(recipe->Materials);
  recorder.Bind(recipe->Steps);
  const TManagementObject* m = &recipe->Materials;
  const TManagementObject* s = &recipe->Steps;
  // The destroyed code of Steps is the last one expected; it is recorded before the handler
  // throws, and the error must not leave the destructor.
  recorder.throw_on = kCodeDestroyed;
  EXPECT_NO_THROW(recipe.reset());
  EXPECT_EQ(recorder.Take(),
            (std::vector<Sent>{
                {m, kCodeCleared, 0, 0}, {s, kCodeCleared, 0, 0}, {s, kCodeDestroyed, 0, 0}}));
}

}  // namespace
}  // namespace m2l
