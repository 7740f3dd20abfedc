/*
 * Counts answered requests by route and writes the counts out as Prometheus text, together with
 * the public connection counters. addRoute must finish before serving, because afterwards request
 * and render read the routes_ map without a lock and share only its atomics. Each atomic is
 * relaxed and stands alone, so a render during traffic may see one number of a request and not yet
 * another.
 */
#include "server/api/metrics.h"

#include <cstdio>

#include "server/core/build_info.h"

namespace hilo::server {

namespace {

constexpr std::string_view kOther = "other";

// Formats through a 256-byte buffer: longer output is cut at 255 characters and loses its closing
// newline, so keep each call's text short. snprintf returns the length it wanted, hence the clamp.
void append(std::string& out, const char* format, auto... values) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, format, values...);
  if (n > 0) out.append(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
}

// %g drops trailing zeros, so the bounds read 0.0005, 1 and 2.5 in the le labels.
std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

}  // namespace

Metrics::Metrics() {
  // request falls back on this entry without checking that it exists, so it has to be there from
  // the start.
  addRoute(std::string(kOther));
}

void Metrics::addRoute(const std::string& label) {
  // Adding a label again keeps the route and its counts.
  if (routes_.find(label) == routes_.end()) routes_.emplace(label, std::make_unique<Route>());
}

void Metrics::request(std::string_view label, int status, std::string_view error,
                      std::chrono::microseconds took) {
  auto it = routes_.find(label);
  if (it == routes_.end()) it = routes_.find(kOther);
  Route& r = *it->second;
  // The status is the index into an array of 600; one outside 100 to 599 is left out here but
  // still counts in the latency.
  if (status >= 100 && status < 600)
    r.statuses[static_cast<std::size_t>(status)].fetch_add(1, std::memory_order_relaxed);
  const double s = static_cast<double>(took.count()) / 1e6;
  // Finds the first bound not below the time: 3000 microseconds are 0.003 s, past 0.0025, so
  // bucket 3 (0.005). A time equal to a bound belongs to it, and one past 2.5 ends in the extra
  // last bucket.
  std::size_t bucket = 0;
  while (bucket < kBuckets.size() && s > kBuckets[bucket]) ++bucket;
  r.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
  r.micros.fetch_add(static_cast<std::uint64_t>(took.count()), std::memory_order_relaxed);
  r.count.fetch_add(1, std::memory_order_relaxed);
  // Matched by the error's name as text, so a renamed error would silently stop this count.
  if (error == "CreditRefused") refusedCredits_.fetch_add(1, std::memory_order_relaxed);
}

std::string Metrics::render(std::uint64_t storageFaults) const {
  std::string out;
  out +=
      "# HELP hilo_requests_total HTTP requests answered, by route and status.\n"
      "# TYPE hilo_requests_total counter\n";
  // Only statuses seen at least once get a line, which keeps the 600 slots of each route out of
  // the output.
  for (const auto& [label, r] : routes_)
    for (std::size_t status = 100; status < r->statuses.size(); ++status)
      if (const auto n = r->statuses[status].load(std::memory_order_relaxed); n != 0)
        append(out, "hilo_requests_total{route=\"%s\",status=\"%zu\"} %llu\n", label.c_str(),
               status, static_cast<unsigned long long>(n));
  out +=
      "# HELP hilo_request_duration_seconds Time from a request's arrival to its answer.\n"
      "# TYPE hilo_request_duration_seconds histogram\n";
  for (const auto& [label, r] : routes_) {
    const auto count = r->count.load(std::memory_order_relaxed);
    // This count serves only to skip routes without requests; the printed one is summed from the
    // buckets.
    if (count == 0) continue;
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b < r->buckets.size(); ++b) {
      // Each request sits in one bucket, but the format wants running totals: 2 in the first and 1
      // in the second print as 2, 3, 3 and so on up to +Inf.
      cumulative += r->buckets[b].load(std::memory_order_relaxed);
      const std::string le = b < kBuckets.size() ? seconds(kBuckets[b]) : "+Inf";
      append(out, "hilo_request_duration_seconds_bucket{route=\"%s\",le=\"%s\"} %llu\n",
             label.c_str(), le.c_str(), static_cast<unsigned long long>(cumulative));
    }
    append(out, "hilo_request_duration_seconds_sum{route=\"%s\"} %.6f\n", label.c_str(),
           static_cast<double>(r->micros.load(std::memory_order_relaxed)) / 1e6);
    // The buckets were read one by one: the count is their total, so the two always agree.
    append(out, "hilo_request_duration_seconds_count{route=\"%s\"} %llu\n", label.c_str(),
           static_cast<unsigned long long>(cumulative));
  }
  // Writes the help, type and value lines in one append, so the name, used three times, and the
  // help text share its 255 characters.
  const auto counter = [&out](const char* name, const char* help, std::uint64_t value) {
    append(out, "# HELP %s %s\n# TYPE %s counter\n%s %llu\n", name, help, name, name,
           static_cast<unsigned long long>(value));
  };
  append(out,
         "# HELP hilo_build_info The version and source revision serving.\n"
         "# TYPE hilo_build_info gauge\nhilo_build_info{version=\"%s\",revision=\"%s\"} 1\n",
         buildVersion(), buildRevision());
  counter("hilo_storage_faults_total", "Storage transactions that failed in the database.",
          storageFaults);
  counter("hilo_refused_credits_total", "Credits the earning rules refused (CreditRefused).",
          refusedCredits_.load(std::memory_order_relaxed));
  counter("hilo_idle_connections_closed_total",
          "Idle connections closed to let new ones in at max_connections.",
          idleClosed.load(std::memory_order_relaxed));
  counter("hilo_refused_connections_total",
          "New connections closed at once: max_connections met and every connection busy.",
          refusedConnections.load(std::memory_order_relaxed));
  counter("hilo_accept_errors_total", "Failed accepts (out of descriptors and others).",
          acceptErrors.load(std::memory_order_relaxed));
  append(out,
         "# HELP hilo_open_connections Connections open now.\n"
         "# TYPE hilo_open_connections gauge\nhilo_open_connections %lld\n",
         static_cast<long long>(openConnections.load(std::memory_order_relaxed)));
  return out;
}

}  // namespace hilo::server
