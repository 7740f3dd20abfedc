/*
 * Looks up the texts that controllers show, from a fixed table of defaults and an optional map of
 * title wording laid over it. A lookup tries the wording first, then the default, and falls back
 * to the key itself. Filling in values builds on that plain lookup, so marks work the same in a
 * title's own wording. Scene labels live in the same map under "Scene/Object" but have no default
 * here. The wording is one unguarded map shared by the whole program, replaced as a whole and read
 * on the main thread.
 */
#include "shared/Texts.h"

#include <algorithm>
#include <array>

namespace hilo::shared {

namespace {

// In key order, so that a lookup is a binary search and a listing reads like the file.
constexpr std::array kDefaults = std::to_array<TextEntry>({
    {"auth.addressInvalid", "Please enter valid 'Email Address'."},
    {"auth.nameTooShort", "'Name' atleast of three characters long."},
    {"auth.passwordTooShort", "'Password' atleast of Eight characters long."},
    {"auth.passwordsDiffer", " 'Password' & 'Conform Password' both must be match."},
    {"bonus.needsApp",
     "The bonus needs an app installed from its ad, which a browser cannot see: it is in the "
     "HiLo app."},
    {"earnMore.checking", "Checking the time"},
    {"earnMore.failed", "Could not check the time"},
    {"earnMore.time", "Date {date}Time {time}"},
    {"home.contactMail", "Dear Sir,\n\nMy User Id is : {id}\n \n \n"},
    {"offers.needsApp",
     "Install offers are in the HiLo app: a browser cannot see which apps are installed."},
    {"payout.nameTooShort", "'Full Name' atleast of five characters long."},
    {"payout.paypalInvalid", "Please enter valid 'PayPal Email Address'."},
    {"payout.paypalsDiffer", " 'PayPal Email' & 'Conform' both must be match."},
    {"payout.paytmInvalid", "Please enter valid 'Paytm Number'."},
    {"payout.paytmsDiffer", " 'Paytm Number' & 'Conform' both must be match."},
    {"payout.queued",
     "Your payout request is saved on this device and will be sent as soon as the connection "
     "allows."},
    {"payout.received", "Your payout request was received."},
    {"toast.bonusCredited", "Successfully credited {coins} Coins."},
    {"toast.dailyCheckedIn", "You've checked in today."},
    {"toast.dailyCredited", "Successfully credited 30 Coins."},
    {"toast.heartsCredited", "successfylly credited {hearts} hearts"},
    {"toast.hourlyCheckedIn", "You've checked in this hour."},
    {"toast.hourlyCredited", "Successfully credited 10 Coins."},
    {"toast.noVideos", "Sorry, No videos available now.\nPlease try again later"},
    {"toast.ratingCredited", "Successfully credited 50 Coins."},
    {"toast.videoOfferCredited", "Successfully credited 5 Coins."},
    {"toast.videoOfferWait", "Wait till timer ends."},
});

// text() searches this table by halves, so an entry out of key order could be missed; here it
// stops the build instead.
static_assert(std::is_sorted(kDefaults.begin(), kDefaults.end(),
                             [](const TextEntry& a, const TextEntry& b) { return a.key < b.key; }));

// Main thread only, as every controller.
std::map<std::string, std::string, std::less<>>& wording() {
  static std::map<std::string, std::string, std::less<>> w;
  return w;
}

}  // namespace

std::span<const TextEntry> defaultTexts() {
  return kDefaults;
}

std::string text(std::string_view key) {
  if (auto it = wording().find(key); it != wording().end()) return it->second;
  // Gives the first entry whose key is not less than `key`, which may be a neighbour or the end:
  // "home.contact" lands on "home.contactMail". Hence both tests below.
  auto it = std::lower_bound(kDefaults.begin(), kDefaults.end(), key,
                             [](const TextEntry& e, std::string_view k) { return e.key < k; });
  if (it != kDefaults.end() && it->key == key) return std::string(it->text);
  return std::string(key);
}

std::string text(std::string_view key,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out = text(key);
  for (const auto& [name, value] : values) {
    // With date "12/17/2024" and time "08:05:00", "Date {date}Time {time}" becomes "Date
    // 12/17/2024Time 08:05:00". A mark with no value given stays in the text as written.
    const std::string mark = "{" + std::string(name) + "}";
    // Left to right past each value, so a value holding a mark is never filled in again.
    for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value.size()))
      out.replace(at, mark.size(), value);
  }
  return out;
}

void setTexts(std::map<std::string, std::string, std::less<>> w) {
  wording() = std::move(w);
}

// The pointer leads into the wording map itself, so it must not be kept across a call of setTexts,
// which replaces the map's contents.
const std::string* labelText(std::string_view scene, std::string_view object) {
  std::string key;
  key.reserve(scene.size() + 1 + object.size());
  key.append(scene).append("/").append(object);
  auto it = wording().find(key);
  return it == wording().end() ? nullptr : &it->second;
}

}  // namespace hilo::shared
