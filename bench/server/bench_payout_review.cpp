// The payout review summary of one player on SQLite, by the length of the player's ledger:
// what a row of the admin payout listing costs.
#include <benchmark/benchmark.h>

#include "server/domain/backend.h"
#include "server/storage/sqlite_storage.h"
#include "tests/server/support/temp_dir.h"

namespace {

using namespace hilo::server;

void BM_PayoutSummary(benchmark::State& state) {
  test::TempDir dir;
  SqliteStorage storage(dir.file("review.db"), SqliteOptions{SqliteSync::Normal, 2});
  TitleRegistry titles;
  ManualClock clock(1767225600);
  Backend backend(storage, titles, clock);
  const auto login = backend.loginWithDevice({"HILO", "bench", true}).value();
  // A round a coin every 3 s, in sittings of 200 rounds an hour apart.
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const UnixSeconds at = 1767225600 + i * 3 + (i / 200) * 3600;
    if (!storage.applyDelta(login.playerId, "CO", 1, reason::kAdd, at).ok()) {
      state.SkipWithError("could not write the ledger");
      return;
    }
  }
  clock.set(1767225600 + state.range(0) * 3 + (state.range(0) / 200 + 1) * 3600);
  const auto now = backend.loginWithDevice({"HILO", "bench", false}).value();  // a fresh session
  (void)storage.setBalance(login.playerId, "CO", 4500, reason::kAdminGrant, clock.now());
  (void)backend.purchaseItem(now.session, "1 USD For Tier 4 Countries", 4500, "CO");
  auto payout = backend.submitPayout(
      now.session, "paypal", {{"PlayfabIdValue", login.playerId}, {"DollarAmountValue", "1"}});
  if (!payout) {
    state.SkipWithError("could not store the payout");
    return;
  }
  for (auto _ : state) {
    auto view = backend.payout(payout->id);
    benchmark::DoNotOptimize(view);
    if (!view || view->summary.coinsEarned != state.range(0)) state.SkipWithError("wrong summary");
  }
  state.counters["ledger_rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PayoutSummary)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
