#include "engine/NullServices.h"

#include <string>

#include "engine/Engine.h"
#include "platform/Ads.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Credentials.h"
#include "platform/Device.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Outbox.h"
#include "platform/Store.h"

namespace hilo::engine {

namespace {

using platform::LifetimeToken;
using platform::OnFailure;
using platform::OnSuccess;

class NullStore final : public platform::Store {
 public:
  // Writes are dropped, so a read gives back the caller's own fallback whatever was set before:
  // after setInt(key, 5), getInt(key, 0) is still 0.
  int getInt(std::string_view, int fallback) const override { return fallback; }
  float getFloat(std::string_view, float fallback) const override { return fallback; }
  std::string getText(std::string_view, std::string_view fallback) const override {
    return std::string(fallback);
  }
  bool has(std::string_view) const override { return false; }
  void setInt(std::string_view, int) override {}
  void setFloat(std::string_view, float) override {}
  void setText(std::string_view, std::string_view) override {}
  void remove(std::string_view) override {}
};

class NullLog final : public platform::Log {
 public:
  void info(std::string_view) override {}
  void warning(std::string_view) override {}
};

class NullClock final : public platform::Clock {
 public:
  // Neither reading advances: each call returns a value-initialised TimePoint, so elapsed time
  // cannot be measured with this clock.
  platform::TimePoint utcNow() const override { return {}; }
  platform::TimePoint localNow() const override { return {}; }
};

class NullDevice final : public platform::Device {
 public:
  std::string deviceId() const override { return {}; }
  std::string networkCountry() const override { return {}; }
  std::string appVersion() const override { return {}; }
  std::string packageName() const override { return {}; }
  std::vector<std::string> installedPackages() const override { return {}; }
  // Agrees with the empty list from installedPackages(): no package counts as installed.
  bool isInstalled(std::string_view) const override { return false; }
  bool isRooted() const override { return false; }
  void toast(std::string_view) override {}
  void vibrate(int) override {}
  void openUrl(std::string_view) override {}
  void openStore(std::string_view) override {}
  void composeMail(std::string_view, std::string_view, std::string_view) override {}
  void openSettings(std::string_view) override {}
  void openAppSettings(std::string_view) override {}
};

class NullJson final : public platform::Json {
 public:
  // Gives no object even for well-formed text, so a caller takes the same path as for text that
  // does not parse.
  std::optional<platform::JsonObject> parseObject(std::string_view) const override {
    return std::nullopt;
  }
};

class NullAds final : public platform::Ads {
 public:
  // The listener is not kept, so no ad event is ever raised from here; load and show calls end
  // without any report.
  void subscribe(platform::AdListener&) override {}
  void unsubscribe(platform::AdListener&) override {}
  void initialiseAds() override {}
  void initialiseAdsWithConsent(const platform::AdConsent&) override {}
  void requestBanner() override {}
  bool isBannerReady() const override { return false; }
  void showBanner() override {}
  void hideBanner() override {}
  void loadInterstitial(std::string_view) override {}
  void loadVideo(std::string_view) override {}
  void showVideo(std::string_view) override {}
  void loadRewardedVideo(std::string_view) override {}
  void showRewardedVideo(std::string_view) override {}
};

class NullCredentials final : public platform::Credentials {
 public:
  std::optional<std::string> load(std::string_view) const override { return std::nullopt; }
  // False tells the caller that nothing was stored, in step with load(), which finds nothing
  // afterwards.
  bool save(std::string_view, std::string_view) override { return false; }
  bool remove(std::string_view) override { return true; }  // nothing is kept, so nothing is left
};

// A missing client fails each call: a clear line in the log, then the caller's failure path.
class Refusing {
 public:
  explicit Refusing(Engine& engine) : engine_(engine) {}

 protected:
  // Answer is deduced from both the callback and the value, so the two must name the same type.
  // The callback goes through the engine's queue instead of being called here: it runs at the
  // start of the next frame, after the caller's own call has returned. The answer is captured by
  // value because the argument is gone by then.
  template <class Answer>
  void refuse(const char* what, LifetimeToken owner, std::function<void(const Answer&)> done,
              Answer answer) {
    // The services are looked up at each refusal, so a log the host sets later receives the next
    // warning.
    engine_.services().log.warning(std::string(what));
    engine_.post(platform::guarded(std::move(owner), [done = std::move(done), answer] {
      // A caller may pass an empty callback, and calling an empty std::function throws.
      if (done) done(answer);
    }));
  }

 private:
  Engine& engine_;
};

// Refusing is a private base: its constructor is inherited to take the engine, while refuse()
// stays out of reach of users of the class.
class NullBackend final : public platform::Backend, Refusing {
 public:
  using Refusing::Refusing;
  // Has no callback to answer, so it neither logs nor fails.
  void setTitleId(std::string) override {}
  // The success callback is left unnamed and dropped here and in the calls below; only the failure
  // callback travels on.
  void loginWithDeviceId(LifetimeToken o, std::string, bool, OnSuccess<platform::LoginResult>,
                         OnFailure f) override {
    fail("loginWithDeviceId", std::move(o), std::move(f));
  }
  void loginWithEmail(LifetimeToken o, std::string, std::string, OnSuccess<platform::LoginResult>,
                      OnFailure f) override {
    fail("loginWithEmail", std::move(o), std::move(f));
  }
  void registerUser(LifetimeToken o, std::string, std::string, std::string, bool,
                    OnSuccess<platform::LoginResult>, OnFailure f) override {
    fail("registerUser", std::move(o), std::move(f));
  }
  void getPlayerInfo(LifetimeToken o, std::string, OnSuccess<platform::PlayerInfo>,
                     OnFailure f) override {
    fail("getPlayerInfo", std::move(o), std::move(f));
  }
  void getInventory(LifetimeToken o, OnSuccess<platform::Balances>, OnFailure f) override {
    fail("getInventory", std::move(o), std::move(f));
  }
  void addCurrency(LifetimeToken o, std::string, int, OnSuccess<platform::CurrencyResult>,
                   OnFailure f) override {
    fail("addCurrency", std::move(o), std::move(f));
  }
  void changeCurrencyOnce(LifetimeToken o, std::string, int, std::string,
                          OnSuccess<platform::CurrencyResult>, OnFailure f) override {
    fail("changeCurrencyOnce", std::move(o), std::move(f));
  }
  void subtractCurrency(LifetimeToken o, std::string, int, OnSuccess<platform::CurrencyResult>,
                        OnFailure f) override {
    fail("subtractCurrency", std::move(o), std::move(f));
  }
  void purchaseItem(LifetimeToken o, std::string, int, std::string,
                    OnSuccess<platform::PurchaseResult>, OnFailure f) override {
    fail("purchaseItem", std::move(o), std::move(f));
  }
  void getServerTime(LifetimeToken o, OnSuccess<platform::TimePoint>, OnFailure f) override {
    fail("getServerTime", std::move(o), std::move(f));
  }
  void getTitleSettings(LifetimeToken o, OnSuccess<platform::TitleSettings>, OnFailure f) override {
    fail("getTitleSettings", std::move(o), std::move(f));
  }

 private:
  // Shared end of the backend calls. For getInventory the log reads "no backend is set:
  // getInventory fails", and the callback later receives a BackendError made from "NoBackend" and
  // the shorter message.
  void fail(const char* call, LifetimeToken owner, OnFailure done) {
    const std::string what = std::string("no backend is set: ") + call + " fails";
    // Passing a pointer into the local string is sound because refuse() logs it before returning
    // and does not capture it in the posted work.
    refuse(what.c_str(), std::move(owner), std::move(done),
           platform::BackendError{"NoBackend", "no backend is set"});
  }
};

class NullHttp final : public platform::Http {
 public:
  explicit NullHttp(Engine& engine) : engine_(engine) {}
  // No answer at all: a request that was never sent neither passes nor fails.
  void get(LifetimeToken, std::string,
           std::function<void(const platform::HttpGetResult&)>) override {
    engine_.services().log.warning("no HTTP client is set: a GET is not sent");
  }
  using platform::Http::postForm;
  // Overriding this overload would hide the base class's other postForm overloads; the
  // using-declaration above keeps them callable.
  void postForm(LifetimeToken, std::string, platform::FormFields, platform::HttpHeaders,
                std::function<void(const platform::HttpPostResult&)>) override {
    engine_.services().log.warning("no HTTP client is set: a POST is not sent");
  }

 private:
  Engine& engine_;
};

// Keeps nothing: an empty key tells the caller to send the request itself.
class NullOutbox final : public platform::Outbox {
 public:
  explicit NullOutbox(Engine& engine) : engine_(engine) {}
  std::string keep(std::string, std::string, platform::FormFields) override {
    engine_.services().log.warning("no outbox is set: a request is not kept");
    return {};
  }
  std::string hold(std::string, std::string, platform::FormFields) override { return {}; }
  void release(std::string_view, bool) override {}
  // With nothing kept there is nothing to deliver, so the callback is never called.
  void resend(Delivered) override {}
  bool holds(std::string_view) const override { return false; }
  std::vector<platform::KeptRequest> kept() const override { return {}; }

 private:
  Engine& engine_;
};

}  // namespace

struct NullServices::Impl {
  explicit Impl(Engine& engine) : backend(engine), http(engine), outbox(engine) {}
  NullStore store;
  NullLog log;
  NullClock clock;
  NullDevice device;
  NullJson json;
  NullAds ads;
  NullCredentials credentials;
  NullBackend backend;
  NullHttp http;
  NullOutbox outbox;
};

NullServices::NullServices(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
NullServices::~NullServices() = default;

// Nothing is cached: a slot filled later counts from the next call, while a ServiceRefs obtained
// earlier keeps the objects chosen then.
platform::ServiceRefs NullServices::over(const platform::Services& w) const {
  // Constness does not pass through the unique_ptr, so this const method can still hand out
  // mutable services.
  auto& n = *impl_;
  // The order follows ServiceRefs, not Impl: http comes before json here. If only the log is set,
  // the second entry is the host's log and the other nine come from Impl.
  return {w.store ? *w.store : n.store,
          w.log ? *w.log : n.log,
          w.clock ? *w.clock : n.clock,
          w.device ? *w.device : n.device,
          w.http ? *w.http : n.http,
          w.json ? *w.json : n.json,
          w.backend ? *w.backend : n.backend,
          w.ads ? *w.ads : n.ads,
          w.credentials ? *w.credentials : n.credentials,
          w.outbox ? *w.outbox : n.outbox};
}

}  // namespace hilo::engine
