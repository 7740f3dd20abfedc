// Default service addresses and title of scene content: a hilo-server on this machine. The
// desktop client's settings file overrides them.
#pragma once

namespace hilo::defaults {

inline constexpr const char* kProbeAddress = "http://127.0.0.1:8670/probe";
inline constexpr const char* kGeolocationAddress = "http://127.0.0.1:8670/geo";
inline constexpr const char* kTitleId = "HILO";
// Where the defaults above live; `hilo --server` moves every address under it.
inline constexpr const char* kServerBase = "http://127.0.0.1:8670";
// The partner pages of the affiliate and install offers (hilo-server serves stand-ins).
inline constexpr const char* kAffiliateOfferLink = "http://127.0.0.1:8670/partners/offer";
inline constexpr const char* kPartnerAppLink = "http://127.0.0.1:8670/partners/apps/";
inline constexpr const char* kPartnerPackagePrefix = "com.hilo.partner.app";
// The payout endpoint's base address; the forms append "/PaypalPayout.php" or "/PaytmPayout.php".
inline constexpr const char* kPayoutEndpoint = kServerBase;

}  // namespace hilo::defaults
