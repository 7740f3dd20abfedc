// The browser client's files under /play/ and the CORS allow-list, against a real hilo-server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "tests/server/support/edge_socket.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/server_process.h"
#include "tests/server/support/temp_dir.h"

namespace hilo::server::test {
namespace {

namespace fs = std::filesystem;

// Lays out a small web root in a temporary folder, starts one real server on it for the whole
// suite and checks its answers to hand-written HTTP requests. The files are in place before the
// server starts, and the tests then only read them, so they can run in any order. Request text is
// composed in one place and goes out through a new client per request, or through a plain socket
// where the exact bytes of the answer matter. The last test stands apart, with its own server and
// no web root.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The target goes into the request line untouched, so "/play/../secret.txt" is sent with its dots.
// Each line in `headers` must bring its own CRLF, because the next header or the closing blank
// line follows directly. An empty `origin` leaves the Origin header out.
std::string get(const std::string& target, const std::string& origin = "",
                const std::string& method = "GET", const std::string& headers = "") {
  std::string bytes = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers;
  if (!origin.empty()) bytes += "Origin: " + origin + "\r\n";
  return bytes + "Connection: close\r\n\r\n";
}

class WebClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new TempDir;
    const fs::path root = files_->path() / "web";
    write(root / "index.html", "<!doctype html><title>HiLo</title>");
    write(root / "hilo.js", "// js");
    // The length is given because the text starts with a zero byte: taken as a plain C string it
    // would be empty.
    write(root / "hilo.wasm", std::string("\0asm", 4));
    write(root / "hilo.data", "fonts");
    // Stand-ins for the build's compressed copies: what is sent shows which was chosen.
    write(root / "hilo.js.gz", "gzip of js");
    write(root / "hilo.js.br", "brotli of js");
    write(root / "hilo.wasm.gz", "gzip of wasm");
    // A copy left from an earlier build: older than the file it was made of.
    write(root / "hilo.data.gz", "stale gzip of data");
    // The time is set by hand because the copy was written after its source and would otherwise
    // not count as older.
    fs::last_write_time(root / "hilo.data.gz",
                        fs::last_write_time(root / "hilo.data") - std::chrono::hours(1));
    write(root / ".hidden", "no");
    write(files_->path() / "secret.txt", "outside");
    // The link's name lies inside the web root but its target outside, so a check of the path text
    // alone would let it through.
    fs::create_symlink(files_->path() / "secret.txt", root / "link.txt");
    server_ = new ServerProcess(files_->file("db.sqlite"),
                                testConfig(R"("web_root": ")" + root.string() +
                                           R"(", "cors_origins": ["http://games.test:9000"])"));
  }
  static void TearDownTestSuite() {
    // The server goes first: its database and web root lie in the folder that the second delete
    // removes.
    delete server_;
    delete files_;
  }
  Reply send(const std::string& bytes) { return HttpClient(server_->port()).raw(bytes); }

  static TempDir* files_;
  static ServerProcess* server_;
};
TempDir* WebClientTest::files_ = nullptr;
ServerProcess* WebClientTest::server_ = nullptr;

TEST_F(WebClientTest, ServesTheFilesWithTheirTypesAndCaching) {
  struct Case {
    std::string target;
    std::string type, cache, body;
  };
  // A `v` parameter, wherever it stands in the query, turns "no-cache" into a year of caching
  // (31536000 s = 365 days); without it the same file must be revalidated. An empty body means the
  // body is not compared.
  const Case cases[] = {
      {"/play/", "text/html; charset=utf-8", "no-cache", "<!doctype html><title>HiLo</title>"},
      {"/play/index.html", "text/html; charset=utf-8", "no-cache", ""},
      {"/play/hilo.js", "text/javascript; charset=utf-8", "no-cache", "// js"},
      {"/play/hilo.js?v=3f2a", "text/javascript; charset=utf-8",
       "public, max-age=31536000, immutable", "// js"},
      {"/play/hilo.wasm?v=3f2a", "application/wasm", "public, max-age=31536000, immutable",
       std::string("\0asm", 4)},
      {"/play/hilo.data?x=1&v=9", "application/octet-stream", "public, max-age=31536000, immutable",
       "fonts"},
  };
  for (const auto& c : cases) {
    const Reply r = send(get(c.target));
    EXPECT_EQ(r.status, 200) << c.target;
    EXPECT_EQ(r.header("content-type"), c.type) << c.target;
    EXPECT_EQ(r.header("cache-control"), c.cache) << c.target;
    if (!c.body.empty()) {
      EXPECT_EQ(r.body, c.body) << c.target;
    }
  }
  // Without the slash a page's relative link "hilo.js" would resolve to /hilo.js instead of
  // /play/hilo.js, hence the redirect.
  const Reply bare = send(get("/play"));
  EXPECT_EQ(bare.status, 308);
  EXPECT_EQ(bare.header("location"), "/play/");
}

TEST_F(WebClientTest, CompressedCopiesGoToClientsThatAcceptThem) {
  struct Case {
    std::string target, accept, body, encoding, vary = "Accept-Encoding";
  };
  // The server's preference decides, not the order in the header: "gzip, deflate, br" gets br. A q
  // of 0 rules a coding out, so "br;q=0, gzip;q=0.5" falls to gzip, and hilo.wasm, which has no
  // .br copy, does the same for "br, gzip". Plain answers for hilo.js still carry Vary, since
  // another client would get other bytes from the same URL.
  const Case cases[] = {
      {"/play/hilo.js", "", "// js", ""},
      {"/play/hilo.js", "gzip", "gzip of js", "gzip"},
      {"/play/hilo.js", "gzip, deflate, br", "brotli of js", "br"},
      {"/play/hilo.js", "br;q=0, gzip;q=0.5", "gzip of js", "gzip"},
      {"/play/hilo.js", "GZIP", "gzip of js", "gzip"},
      {"/play/hilo.js", "gzip;q=0, br;q=0.000", "// js", ""},
      {"/play/hilo.js", "identity", "// js", ""},
      {"/play/hilo.js", "*", "brotli of js", "br"},
      {"/play/hilo.wasm?v=1", "br, gzip", "gzip of wasm", "gzip"},
      // Only a stale compressed copy: the answer never varies, and says so by no Vary.
      {"/play/hilo.data", "br, gzip", "fonts", "", ""},
  };
  for (const auto& c : cases) {
    // An empty `accept` sends no Accept-Encoding header at all, rather than one with an empty
    // value.
    const std::string accept = c.accept.empty() ? "" : "Accept-Encoding: " + c.accept + "\r\n";
    const Reply r = send(get(c.target, "", "GET", accept));
    const std::string label = c.target + " / " + c.accept;
    EXPECT_EQ(r.status, 200) << label;
    EXPECT_EQ(r.body, c.body) << label;
    EXPECT_EQ(r.header("content-encoding"), c.encoding) << label;
    EXPECT_EQ(r.header("vary"), c.vary) << label;
  }
  EXPECT_EQ(send(get("/play/hilo.wasm?v=1", "", "GET", "Accept-Encoding: gzip\r\n"))
                .header("content-type"),
            "application/wasm")
      << "the type is the file's, not the copy's";
  // A browser on the allowed origin: one Vary names both.
  EXPECT_EQ(send(get("/play/hilo.js", "http://games.test:9000")).header("vary"),
            "Accept-Encoding, Origin");
}

TEST_F(WebClientTest, HeadAnswersTheLengthWithoutTheBody) {
  // The lengths are those a GET would send: "// js" is 5 bytes, "gzip of js" 10 and the index page
  // 34. They stay text because they are searched for in the raw header.
  for (const auto& [target, accept, length] :
       {std::tuple{"/play/hilo.js", "", "5"}, std::tuple{"/play/hilo.js", "gzip", "10"},
        std::tuple{"/play/", "", "34"}}) {
    EdgeSocket socket(server_->port());
    ASSERT_TRUE(socket.send(get(
        target, "", "HEAD", *accept ? std::string("Accept-Encoding: ") + accept + "\r\n" : "")));
    const std::string answer = socket.receiveAll();
    const auto end = answer.find("\r\n\r\n");
    // This must stop the test: `end + 4` below would wrap round on npos.
    ASSERT_NE(end, std::string::npos) << answer;
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("Content-Length: " + std::string(length) + "\r\n"), std::string::npos)
        << answer;
    EXPECT_EQ(answer.size(), end + 4) << "no body after the header: " << answer;
  }
  EdgeSocket missing(server_->port());
  ASSERT_TRUE(missing.send(get("/play/missing.js", "", "HEAD")));
  EXPECT_EQ(missing.receiveAll().rfind("HTTP/1.1 404", 0), 0u);
}

// Each family of answers with the headers a browser must see on it ("" : absent).
TEST_F(WebClientTest, EachRouteFamilyCarriesItsSecurityHeaders) {
  struct Case {
    std::string target, auth, header, has;
  };
  const std::string bearer = std::string("Authorization: Bearer ") + kTestAdminToken + "\r\n";
  // The status is not compared here, so the rows cover error answers too, such as the missing file
  // and the player list asked for without a token.
  const Case cases[] = {
      {"/play/", "", "content-security-policy", "frame-ancestors 'none'"},
      {"/play/", "", "content-security-policy", "connect-src 'self'"},
      {"/play/", "", "content-security-policy", "'wasm-unsafe-eval'"},
      {"/play/hilo.js", "", "x-content-type-options", "nosniff"},
      {"/play/hilo.js", "", "cross-origin-opener-policy", "same-origin"},
      {"/play/hilo.js", "", "x-frame-options", "DENY"},
      {"/play/missing.js", "", "x-content-type-options", "nosniff"},
      {"/admin/", "", "content-security-policy", "frame-ancestors 'none'"},
      {"/admin/", "", "cache-control", "no-store"},
      {"/admin/session", "", "cache-control", "no-store"},
      {"/admin/session", "", "x-content-type-options", "nosniff"},
      {"/admin/v1/players", bearer, "cache-control", "no-store"},
      {"/admin/v1/players", bearer, "x-content-type-options", "nosniff"},
      {"/admin/v1/players", "", "cache-control", "no-store"},
      {"/admin/v1/players", "", "x-content-type-options", "nosniff"},
      {"/admin/v1/nope", bearer, "cache-control", "no-store"},
  };
  for (const auto& c : cases) {
    // The console's answers come from its own listener.
    const auto port = c.target.rfind("/admin", 0) == 0 ? server_->consolePort() : server_->port();
    const Reply r = HttpClient(port).raw(get(c.target, "", "GET", c.auth));
    // A substring is enough, because a policy header holds several directives and each row names
    // one of them.
    EXPECT_NE(r.header(c.header).find(c.has), std::string::npos)
        << c.target << " " << c.header << ": " << r.header(c.header);
  }
}

TEST_F(WebClientTest, NothingOutsideTheFolderNorHidden) {
  // secret.txt lies one level above the web root, so each climbing path would reach it if simply
  // joined to the root. The dots and the slash also come percent-encoded, which a check made
  // before decoding would miss. Hidden, linked and absent files all get the same 404, so the
  // answer does not tell them apart.
  for (const char* target : {"/play/../secret.txt", "/play/%2e%2e/secret.txt",
                             "/play/x/../../secret.txt", "/play/.hidden", "/play/link.txt",
                             "/play/missing.js", "/play//etc/passwd", "/play/..%2fsecret.txt"}) {
    const Reply r = send(get(target));
    EXPECT_EQ(r.status, 404) << target;
    // "outside" is the content of secret.txt, so this catches a leak even in the body of an error
    // answer.
    EXPECT_EQ(r.body.find("outside"), std::string::npos) << target;
  }
  // Only a path under /play/ is the client's; the rest of the API is as before, and the
  // console is not on this port at all.
  EXPECT_EQ(send(get("/playground")).status, 404);
  for (const char* target : {"/admin/", "/admin/session", "/admin/v1/players"})
    EXPECT_EQ(send(get(target)).status, 404) << target;
  EXPECT_EQ(send(get("/healthz")).status, 200);
}

TEST_F(WebClientTest, CorsAnswersOnlyTheListedOrigin) {
  const std::string allowed = "http://games.test:9000";
  const Reply preflight = send(get("/v1/login/device", allowed, "OPTIONS"));
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.header("access-control-allow-origin"), allowed);
  // Browsers send these two headers across origins only if the preflight answer lists them.
  EXPECT_NE(preflight.header("access-control-allow-headers").find("Authorization"),
            std::string::npos);
  EXPECT_NE(preflight.header("access-control-allow-headers").find("Idempotency-Key"),
            std::string::npos);
  EXPECT_EQ(send(get("/healthz", allowed)).header("access-control-allow-origin"), allowed);

  // An origin is scheme, host and port together, so port 9001 on the listed host is still a
  // stranger. "null" is what browsers send for opaque origins such as sandboxed frames.
  for (const char* other : {"http://evil.test", "http://games.test:9001", "null"}) {
    const Reply refused = send(get("/v1/login/device", other, "OPTIONS"));
    EXPECT_EQ(refused.status, 404) << other;
    EXPECT_EQ(refused.header("access-control-allow-origin"), "") << other;
    // An ordinary request from such an origin gets no allow header, and it is the browser that
    // then keeps the answer from the page.
    EXPECT_EQ(send(get("/healthz", other)).header("access-control-allow-origin"), "") << other;
  }
}

TEST(WebClientOffTest, NoFolderNoClient) {
  // Declared before the server so that it is destroyed after it, while the database file is no
  // longer in use.
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), testConfig());
  const Reply r = HttpClient(server.port()).raw(get("/play/"));
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.header("access-control-allow-origin"), "");
}

}  // namespace
}  // namespace hilo::server::test
