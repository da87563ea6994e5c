// Balances, their bars and the pay-in animation of flying unit icons.
#include "economy/currency_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/world.h"
#include "util/orvel_utilities.h"

namespace sky {

// Keeps balances in the store under each currency's id and shows them on HUD bars. A pay-in is
// stored first and animated afterwards: units pop up one by one, fly to the bar's icon, punch its
// scale and tint the text while the number rolls up to the stored balance. The routines share the
// pools and bars of the currency items and hold raw pointers to those items, so the list must not
// be resized once the manager has begun. Lookups by id work only after OnBegin has built the map.
SKY_COMPONENT(CurrencyManager)

void CurrencyManager::CurrencyItem::Describe(Schema<CurrencyItem>& s) {
  s.Field("currency", &CurrencyItem::currency);
  s.Field("currencyBar", &CurrencyItem::currencyBar);
  s.Field("currencyPrefab", &CurrencyItem::currencyPrefab);
  s.Field("poolHolder", &CurrencyItem::poolHolder);
  s.Field("additionColor", &CurrencyItem::additionColor);
  s.Field("defaultColor", &CurrencyItem::defaultColor);
}

void CurrencyManager::Describe(Schema<CurrencyManager>& s) {
  s.Field("currencies", &CurrencyManager::currencies);
  s.Field("randomDelayRange", &CurrencyManager::randomDelayRange);
  s.Field("maxUnitsToShow", &CurrencyManager::maxUnitsToShow).NonNegative();
  s.Field("currencyAppearDuration", &CurrencyManager::currencyAppearDuration).Positive();
  s.Field("currencyMovementDuration", &CurrencyManager::currencyMovementDuration).Positive();
  s.Field("currencyAppearMotionType", &CurrencyManager::currencyAppearMotionType);
  s.Field("currencyMovementMotionType", &CurrencyManager::currencyMovementMotionType);
  s.Field("targetIconScale", &CurrencyManager::targetIconScale);
  s.Field("scaleDuration", &CurrencyManager::scaleDuration).Positive();
  s.Method("InitializeCurrenciesText", &CurrencyManager::InitializeCurrenciesText);
  s.Validate([](const CurrencyManager& m, const auto& report) {
    if (m.randomDelayRange.x < 0.0f || m.randomDelayRange.y < m.randomDelayRange.x)
      report("randomDelayRange", "0 <= x <= y (seconds)");
    for (size_t i = 0; i < m.currencies.size(); ++i) {
      const CurrencyItem& item = m.currencies[i];
      // Compares with earlier entries only, so a pair is reported once, at the later item. The
      // same id at 0, 1 and 2 gives one report for item 1 and two for item 2.
      for (size_t j = 0; j < i; ++j)
        if (m.currencies[j].currency.id == item.currency.id)
          report(fmt::format("currencies/{}/currency/id", i), fmt::format("an id not used before (\"{}\" is item {})", item.currency.id, j));
    }
  });
}

void CurrencyManager::OnWake() {
  if (CurrencyManager* other = Instance.Get(); other && other != this) {
    // A second manager gives way to the registered one. Its registered_ stays false, so its
    // OnBegin and OnFrame do nothing should they still run.
    Destroy(this);
    return;
  }
  Instance = this;
  registered_ = true;
}

void CurrencyManager::OnBegin() {
  if (!registered_) return;
  currenciesDictionary.clear();
  for (CurrencyItem& item : currencies) {
    const std::string& id = item.currency.id;
    // The map keeps the first entry for an id, because emplace leaves an existing key alone. The
    // stored pointer refers to the element inside the vector, which is why the loop takes each
    // item by reference.
    if (!currenciesDictionary.emplace(id, &item).second)
      log::Error("CurrencyManager: currency id \"{}\" is listed twice; the second entry is skipped.", id);
  }
  InitializeCurrenciesText();
}

void CurrencyManager::OnFrame() {
  // Development shortcut (with --dev): the space key pays in a thousand
  // cash. In a normal game space is a tap.
  if (registered_ && GetInput().DevShortcuts() && GetInput().KeyDown(Key::Space)) AddCurrency("cash", 1000, true);
}

int CurrencyManager::GetBalance(const CurrencyItem& item) const {
  return store::GetInt(item.currency.id, item.currency.startAmount);
}

void CurrencyManager::InitializeCurrenciesText() {
  for (CurrencyItem& item : currencies) {
    // A skipped duplicate has no say over the bar of the id it repeats.
    auto found = currenciesDictionary.find(item.currency.id);
    if (found == currenciesDictionary.end() || found->second != &item) continue;
    if (CurrencyBar* bar = item.currencyBar.Get())
      if (UIText* text = bar->currencyText.Get()) text->SetText(std::to_string(GetBalance(item)));
  }
}

void CurrencyManager::AddCurrency(const std::string& currencyId, int amount, bool animated) {
  auto found = currenciesDictionary.find(currencyId);
  if (found == currenciesDictionary.end()) {
    log::Error("currencyId not found, check id and that it's in the Currency list.");
    return;
  }
  CurrencyItem& item = *found->second;
  // Summed in 64 bits so that a large pay-in cannot wrap the balance.
  int64_t sum = int64_t{GetBalance(item)} + amount;
  // The cap applies to the new total, not to the amount: 90 plus 20 with a cap of 100 stores 100.
  // The clamp after it keeps the later cast to int within range for uncapped currencies too.
  if (item.currency.isCapped && sum > item.currency.maxCap) sum = item.currency.maxCap;
  sum = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  store::SetInt(currencyId, static_cast<int>(sum));
  // The balance is already stored here, so the animation is display only and the roll-up can read
  // its end value from the store. The routine gets the requested amount, even when the cap has
  // shortened the addition.
  if (animated) Run(C_AnimatingCurrency(&item, amount));
}

bool CurrencyManager::DeductCurrency(const std::string& currencyId, int amount) {
  auto found = currenciesDictionary.find(currencyId);
  if (found == currenciesDictionary.end()) return false;
  CurrencyItem& item = *found->second;
  const int balance = GetBalance(item);
  // A refusal leaves both the store and the bar untouched. An amount equal to the balance is
  // accepted and leaves 0.
  if (balance < amount) return false;
  const int rest = static_cast<int>(int64_t{balance} - amount);
  store::SetInt(currencyId, rest);
  if (CurrencyBar* bar = item.currencyBar.Get())
    if (UIText* text = bar->currencyText.Get()) text->SetText(std::to_string(rest));
  return true;
}

// ---------------------------------------------------------------- pay-in

float CurrencyManager::RandomDelay() { return Rand().Range(randomDelayRange.x, randomDelayRange.y); }

SceneObject* CurrencyManager::CloneUnit(CurrencyItem& item) {
  SceneObject* prefab = item.currencyPrefab.Get();
  if (!prefab) return nullptr;
  SceneObject* unit = World::Current().Clone(*prefab, item.poolHolder.Get());
  if (!unit) return nullptr;
  // Inactive is what marks a unit as free, so a new clone joins the pool ready for TakeUnit to
  // find.
  unit->SetActive(false);
  item.currencyPool.emplace_back(unit);
  return unit;
}

SceneObject* CurrencyManager::TakeUnit(CurrencyItem& item) {
  // References to destroyed units stay in the pool and are passed over here, as are active units
  // still in use by another pay-in.
  for (const Ref<SceneObject>& ref : item.currencyPool)
    if (SceneObject* unit = ref.Get(); unit && !unit->ActiveSelf()) return unit;
  return CloneUnit(item);
}

Routine CurrencyManager::C_AnimatingCurrency(CurrencyItem* item, int amountToAdd) {
  // One icon per unit of currency up to the limit: with maxUnitsToShow at 10, an amount of 3 shows
  // 3 and 1000 shows 10. Zero or a negative amount shows none, and the loops below are skipped.
  const int n = std::min(amountToAdd, maxUnitsToShow);
  // Fills the pool by its total size, busy units included, so overlapping pay-ins may still make
  // TakeUnit clone more. The break stops the loop when cloning fails, as the size would then never
  // reach n.
  while (static_cast<int>(item->currencyPool.size()) < n)
    if (!CloneUnit(*item)) break;

  std::vector<Ref<SceneObject>> shown;
  shown.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int k = 0; k < n; ++k) {
    SceneObject* unit = TakeUnit(*item);
    if (!unit) break;
    // Activated first: a unit's layout places it once when first enabled,
    // and the pop-up spot must win over that.
    unit->SetActive(true);
    const glm::vec2 c = Rand().InsideUnitDisc();
    unit->GetTransform().SetLocalScale(glm::vec3(0.0f));
    unit->GetTransform().SetLocalPosition({180.0f * c.x, 180.0f * c.y, 0.0f});
    shown.emplace_back(unit);
    Run(C_ShowingUnits(unit));
    // Each stagger is a fresh duration: a cached wait per value would grow without end.
    co_await WaitSeconds{RandomDelay()};
  }

  // The launch delays are drawn before the first launch because the roll-up needs their sum as its
  // duration. Ten delays of 0.1 s give a roll-up of about 1 s, alongside the stream of landing
  // units.
  std::vector<float> delays(shown.size());
  float total = 0.0f;
  for (float& d : delays) {
    d = RandomDelay();
    total += d;
  }
  Run(C_IncreasingText(item, total));
  for (size_t j = 0; j < shown.size(); ++j) {
    Run(C_MovingUnitsToBar(shown[j], item));
    co_await WaitSeconds{delays[j]};
  }
  // The last unit's delay has already passed, so one more flight time lets it land before the text
  // returns to its default colour.
  co_await OrvelUtilities::GetWaitForSeconds(currencyMovementDuration);
  CurrencyBar* bar = item->currencyBar.Get();
  co_await C_ColoringText(item->defaultColor, bar ? bar->currencyText : Ref<UIText>());
}

Routine CurrencyManager::C_ShowingUnits(Ref<SceneObject> unit) {
  const double start = clock::Now();
  while (clock::Now() < start + currencyAppearDuration) {
    const float t = static_cast<float>((clock::Now() - start) / currencyAppearDuration);
    const float e = EaseValue(t, currencyAppearMotionType.MotionType,
                              currencyAppearMotionType.easingEquationsParameters);
    if (SceneObject* u = unit.Get()) u->GetTransform().SetLocalScale(glm::vec3(e));
    co_await NextFrame{};
  }
  // The loop ends when the time is up, without a frame at exactly t = 1, so the full scale is set
  // outright.
  if (SceneObject* u = unit.Get()) u->GetTransform().SetLocalScale(glm::vec3(1.0f));
}

Routine CurrencyManager::C_MovingUnitsToBar(Ref<SceneObject> unit, CurrencyItem* item) {
  if (!unit) co_return;
  // The start point is fixed for the whole flight; only the end point may move. At e = 0.5 the
  // unit is halfway between this point and the icon's current position.
  const glm::vec3 from = unit->GetTransform().Position();
  const double start = clock::Now();
  CurrencyBar* bar = item->currencyBar.Get();
  const Ref<UIRect> icon = bar ? bar->currencyIcon : Ref<UIRect>();
  while (clock::Now() < start + currencyMovementDuration) {
    const float t = static_cast<float>((clock::Now() - start) / currencyMovementDuration);
    const float e = EaseValue(t, currencyMovementMotionType.MotionType,
                              currencyMovementMotionType.easingEquationsParameters);
    // The bar is read anew each frame so that a moving bar is followed.
    SceneObject* u = unit.Get();
    if (u && icon) u->GetTransform().SetPosition(from + e * (icon->GetTransform().Position() - from));
    co_await NextFrame{};
  }
  // Switching the unit off hides it and also hands it back to the pool for the next pay-in.
  if (SceneObject* u = unit.Get()) u->SetActive(false);
  bar = item->currencyBar.Get();
  if (bar) Run(C_ColoringText(item->additionColor, bar->currencyText));
  if (icon) Run(C_EnlargingTransform(icon));
}

Routine CurrencyManager::C_EnlargingTransform(Ref<UIRect> icon) {
  const float half = scaleDuration * 0.5f;
  if (!icon) co_return;
  double start = clock::Now();
  // Growth starts from whatever scale the icon has now, since landings can overlap and an earlier
  // punch may still be running. The second half always returns to scale 1 rather than to this
  // value, so overlapping punches cannot add up.
  const glm::vec3 from = icon->GetTransform().LocalScale();
  while (clock::Now() < start + half) {
    const float f = std::clamp(static_cast<float>((clock::Now() - start) / half), 0.0f, 1.0f);
    if (UIRect* r = icon.Get()) r->GetTransform().SetLocalScale(from + f * (targetIconScale - from));
    co_await NextFrame{};
  }
  if (UIRect* r = icon.Get()) r->GetTransform().SetLocalScale(targetIconScale);
  start = clock::Now();
  while (clock::Now() < start + half) {
    const float f = std::clamp(static_cast<float>((clock::Now() - start) / half), 0.0f, 1.0f);
    if (UIRect* r = icon.Get()) r->GetTransform().SetLocalScale(targetIconScale + f * (glm::vec3(1.0f) - targetIconScale));
    co_await NextFrame{};
  }
  if (UIRect* r = icon.Get()) r->GetTransform().SetLocalScale(glm::vec3(1.0f));
}

Routine CurrencyManager::C_ColoringText(Colour target, Ref<UIText> text) {
  // Half of scaleDuration, the same as the icon's growth, so a landing's tint is complete about
  // when the icon is largest. With 0.1 s in total that is 0.05 s.
  const float half = scaleDuration * 0.5f;
  if (!text) co_return;
  const double start = clock::Now();
  const Colour from = text->colour;
  while (clock::Now() < start + half) {
    const float f = std::clamp(static_cast<float>((clock::Now() - start) / half), 0.0f, 1.0f);
    if (UIText* t = text.Get()) t->SetColour(from + f * (target - from));
    co_await NextFrame{};
  }
  if (UIText* t = text.Get()) t->SetColour(target);
}

namespace {
bool ParseInt(const std::string& s, int& out) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(first, last, out);
  // The whole string must be one integer that fits an int: "120" passes, while "12a" stops early
  // at the letter and an empty string or an overflowing number reports an error.
  return ec == std::errc() && ptr == last && first != last;
}
}  // namespace

Routine CurrencyManager::C_IncreasingText(CurrencyItem* item, float duration) {
  // Waits out one flight time so that counting starts about when the first unit lands.
  co_await OrvelUtilities::GetWaitForSeconds(currencyMovementDuration);
  CurrencyBar* bar = item->currencyBar.Get();
  const Ref<UIText> text = bar ? bar->currencyText : Ref<UIText>();
  if (!text) co_return;
  int from = 0;
  // The count starts from the number on the bar, because the store already holds the new balance.
  // Text that is not a plain integer is left as it is.
  if (!ParseInt(text->Text(), from)) co_return;
  const int to = GetBalance(*item);
  const double start = clock::Now();
  // With no units shown the duration is 0, so the loop, and its division, is skipped and the
  // stored balance appears at once.
  while (clock::Now() < start + duration) {
    const float f = std::clamp(static_cast<float>((clock::Now() - start) / duration), 0.0f, 1.0f);
    // Blends in double, which holds any int32 balance exactly: from 100 to 1100 at f = 0.25 shows
    // 350.
    const double value = std::nearbyint(static_cast<double>(from) + f * (static_cast<double>(to) - from));
    if (UIText* t = text.Get()) t->SetText(std::to_string(static_cast<int64_t>(value)));
    co_await NextFrame{};
  }
  // Ends on what is stored now, which a later pay-in may have raised meanwhile.
  if (UIText* t = text.Get()) t->SetText(std::to_string(GetBalance(*item)));
}

}  // namespace sky
