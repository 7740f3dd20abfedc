#include "app/App.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <string_view>

#include "app/Png.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "services/DesktopAds.h"

namespace hilo::app {

namespace {

constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Glyphs are rasterised at these sizes; text is drawn from the nearest one above its own size.
constexpr float kFontPixels[] = {14, 20, 28, 40, 56, 80};

std::vector<ImFont*> loadFamily(const char* path) {
  auto& io = ImGui::GetIO();
  const bool present = std::ifstream(path).good();
  std::vector<ImFont*> family;
  for (const float px : kFontPixels) {
    ImFontConfig config;
    // Text is drawn at its own size from the nearest larger face, so sub-pixel oversampling
    // would only triple the atlas.
    config.OversampleH = 1;
    config.SizePixels = px;
    family.push_back(present ? io.Fonts->AddFontFromFileTTF(path, px, &config)
                             : io.Fonts->AddFontDefault(&config));
  }
  return family;
}

double wallSeconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// A sound server or a sound card to play on. Without one the audio drivers' probes print a page
// of errors of their own, so they are not started at all.
bool audioLikely() {
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
  std::error_code ec;
  if (std::filesystem::exists("/dev/snd", ec)) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  const std::filesystem::path dir(runtime);
  return std::filesystem::exists(dir / "pulse" / "native", ec) ||
         std::filesystem::exists(dir / "pipewire-0", ec);
}

// What a frame looks like, as one number: its vertices, indices and draw commands.
std::size_t drawDataHash(const ImDrawData* data) {
  std::size_t h = 0;
  auto mix = [&h](const void* p, std::size_t n) {
    h = h * 1099511628211ull ^
        std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(p), n));
  };
  if (!data) return h;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImDrawList* list = data->CmdLists[i];
    mix(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    mix(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      mix(&cmd.ClipRect, sizeof(cmd.ClipRect));
      mix(&cmd.TextureId, sizeof(cmd.TextureId));
      mix(&cmd.ElemCount, sizeof(cmd.ElemCount));
    }
  }
  return h;
}

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}

}  // namespace

double App::now() {
  return wallSeconds();
}

App::App(engine::Engine& engine, WindowOptions options)
    : engine_(engine), options_(std::move(options)), script_(*this, std::move(options_.script)) {}

App::~App() {
  if (imgui_) {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  if (backdrop_) SDL_DestroyTexture(backdrop_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool App::software() const {
  using R = WindowOptions::Renderer;
  if (options_.renderer != R::Automatic) return options_.renderer == R::Software;
#ifdef __EMSCRIPTEN__
  return false;  // the browser's WebGL
#else
  // A GPU that OpenGL can use has a render node.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return false;
  return true;
#endif
}

bool App::open(std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  // Without a GPU, OpenGL is emulated by a software rasteriser with a JIT compiler (some 90 MB
  // resident); SDL's own software renderer on a plain window surface needs none of it and takes
  // about twice as long for a changed frame (bench/app/README.md).
  if (software()) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // The emulation starts a rasteriser thread a core, each with its own buffers; a 540x960
  // picture of flat panels and text needs two. A count the user set stands.
  setenv("LP_NUM_THREADS", "2", 0);
  window_ = SDL_CreateWindow("HiLo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 270, 480);
  // Vsync where the driver has it; the loop sleeps to the frame rate either way.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = std::string("cannot create a renderer: ") + SDL_GetError();
    return false;
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  Fonts fonts;
  fonts.bold = loadFamily(kBoldFont);
  fonts.regular = loadFamily(kRegularFont);
  ImGui_ImplSDL2_InitForSDLRenderer(window_);
  ImGui_ImplSDLRenderer_Init(renderer_);
  imgui_ = true;
  view_ = std::make_unique<SceneView>(fonts);
  constexpr int kBackdropRows = 256;  // a step of the gradient is under a tenth of a level
  const auto column = SceneView::backdropColumn(kBackdropRows);
  backdrop_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1,
                                kBackdropRows);
  if (backdrop_ && SDL_UpdateTexture(backdrop_, nullptr, column.data(), 4) == 0) {
    SDL_SetTextureBlendMode(backdrop_, SDL_BLENDMODE_NONE);  // opaque: copied, not blended
    view_->setBackdrop(backdrop_);
  }
  // Typed text arrives as text events for the field being edited.
  SDL_StartTextInput();

  if (options_.sound && !audioLikely()) {
    std::cerr << "hilo: no audio device, running silent\n";
  } else if (options_.sound) {
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
      why = SDL_GetError();
    else
      sound_.open(why);
    if (!sound_.isOpen()) std::cerr << "hilo: no audio device (" << why << "), running silent\n";
  }
  return true;
}

void App::setAds(services::DesktopAds* ads) {
  ads_ = ads;
  if (view_) view_->setAds(ads);
}

int App::run() {
  while (tick(true)) {
  }
  if (options_.stats) printStats();
  return status_;
}

void App::pumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    handle(e);
    if (e.type != SDL_USEREVENT) lastInput_ = wallSeconds();
  }
}

bool App::idle(double at) const {
  // A script or a fixed step runs at the full rate: their time is counted in frames.
  if (options_.fixedStep || script_.pending()) return false;
  return at - lastChange_ > kIdleAfter && at - lastInput_ > kIdleAfter;
}

bool App::tick(bool wait) {
  if (!running_) return false;
  const double target = 1.0 / std::max(1, engine_.targetFrameRate());
  const double frameStart = wallSeconds();
  if (last_ < 0) last_ = frameStart - target;
  // A fixed step makes a seeded run repeat itself exactly (screenshots, benchmarks).
  const double dt = options_.fixedStep ? target : std::min(frameStart - last_, 0.1);
  last_ = frameStart;
  if (!script_.run()) {
    status_ = 3;
    running_ = false;
    return false;
  }
  pumpEvents();
  if (!running_) return false;
  if (onPass) onPass(!background());
  if (background()) {
    // Paused: no game time passes while another window is in front or this one is minimised.
    // A window uncovered meanwhile gets its picture again, of the scene as it stands.
    if (exposed_) drawFrame();
    if (wait) SDL_WaitEventTimeout(nullptr, 100);
    last_ = wallSeconds();
    return true;
  }
  engine_.frame(dt);
  if (ads_) ads_->tick(dt);
  if (engine_.quitRequested()) {
    running_ = false;
    return false;
  }
  drawFrame();
  const double work = wallSeconds() - frameStart;
  if (options_.stats) {
    workMs_.push_back(work * 1000);
    if (dieMoving()) tumblingMs_.push_back(work * 1000);
  }
  if (!wait) return true;
  if (options_.unpaced && !(options_.unanswered && options_.unanswered() > 0)) return running_;
  // A real sleep to the next frame; an unchanged screen is looked at a few times a second,
  // and any input wakes it at once.
  if (idle(wallSeconds())) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(kIdlePeriod * 1000));
  } else if (work < target) {
    SDL_Delay(static_cast<Uint32>((target - work) * 1000));
  }
  return running_;
}

void App::resize(int width, int height) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (window_ && width > 0 && height > 0 && (w != width || h != height))
    SDL_SetWindowSize(window_, width, height);
}

void App::setForeground(bool focused, bool minimised) {
  const bool wasBackground = background();
  const bool focusChanged = focused != focused_;
  focused_ = focused;
  minimised_ = minimised;
  auto& log = engine_.services().log;
  if (!wasBackground && background()) {
    if (focusChanged) engine_.setFocus(false);
    engine_.setPaused(true);
    log.info("window in the background");
  } else if (wasBackground && !background()) {
    engine_.setPaused(false);
    if (focusChanged) engine_.setFocus(true);
    log.info("window in front again");
  } else if (focusChanged) {
    engine_.setFocus(focused);
  }
}

void App::handle(const SDL_Event& e) {
  ImGui_ImplSDL2_ProcessEvent(&e);
  switch (e.type) {
    case SDL_QUIT:
      running_ = false;
      break;
    case SDL_WINDOWEVENT:
      if (options_.hostForeground && e.window.event != SDL_WINDOWEVENT_CLOSE) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          running_ = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          setForeground(true, minimised_);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          setForeground(false, minimised_);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          setForeground(focused_, true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          setForeground(focused_, false);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // Presented again even when the scene looks as it did.
          lastLook_ = 0;
          exposed_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_TEXTINPUT:
      view_->textInput(e.text.text);
      break;
    case SDL_KEYDOWN: {
      const auto sym = e.key.keysym.sym;
      // While a field is edited, keys edit it: escape cancels the edit, not the scene.
      if (view_->editing()) {
        if (sym == SDLK_BACKSPACE) view_->editKey("backspace");
        if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) view_->editKey("return");
        if (sym == SDLK_TAB) view_->editKey(e.key.keysym.mod & KMOD_SHIFT ? "backtab" : "tab");
        if (sym == SDLK_v && (e.key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText()) {
          char* clip = SDL_GetClipboardText();
          view_->textInput(clip);
          SDL_free(clip);
        }
        if (sym == SDLK_ESCAPE && !e.key.repeat) view_->editKey("escape");
        break;
      }
      // Escape is the device's back key.
      if (sym == SDLK_ESCAPE && !e.key.repeat) engine_.pressBack();
      // A held key is one press, not a stream of taps.
      if (sym == SDLK_SPACE && !e.key.repeat) view_->keyDown("space");
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT)
        view_->pointerDown(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT)
        view_->pointerUp(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_MOUSEMOTION:
      view_->pointerMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      break;
    case SDL_MOUSEWHEEL:
      view_->wheel(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY),
                   e.wheel.preciseY);
      break;
    default:
      break;
  }
}

void App::drawFrame() {
  ImGui_ImplSDLRenderer_NewFrame();
  // The first frame made the glyph atlas's texture, and the renderer lives as long as the
  // window: the atlas's pixels and the fonts' files (a copy a size) are not needed again.
  if (auto* atlas = ImGui::GetIO().Fonts; atlas->TexPixelsRGBA32 || atlas->TexPixelsAlpha8) {
    atlas->ClearInputData();
    atlas->ClearTexData();
#ifdef __GLIBC__
    malloc_trim(0);  // the freed pages go back to the system, not only to malloc's free list
#endif
  }
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  view_->draw(engine_, static_cast<float>(w), static_cast<float>(h), now());
  ImGui::Render();
  // Rasterising is the costly part: a frame whose draw lists are the last one's is not drawn.
  const std::size_t look = drawDataHash(ImGui::GetDrawData()) ^
                           (static_cast<std::size_t>(w) << 20) ^ static_cast<std::size_t>(h);
  if (look == lastLook_ && screenshots_.empty()) return;
  lastLook_ = look;
  exposed_ = false;
  lastChange_ = wallSeconds();
  ++presented_;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  for (const auto& path : screenshots_)
    if (!saveScreenshot(path)) std::cerr << "hilo: cannot save screenshot " << path << "\n";
  screenshots_.clear();
  SDL_RenderPresent(renderer_);
}

bool App::saveScreenshot(const std::string& path) {
  RgbImage image;
  if (SDL_GetRendererOutputSize(renderer_, &image.width, &image.height) != 0) return false;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, image.pixels.data(),
                           image.width * 3) != 0)
    return false;
  return writePng(path, image);
}

bool App::dieMoving() const {
  const auto* scene = engine_.scene();
  const auto* die = scene ? scene->findWithTag("Cube") : nullptr;
  const auto* body = die ? die->get<engine::RigidBody>() : nullptr;
  if (!body || !body->body()) return false;
  return body->velocity().length() > 0.05f || body->angularVelocity().length() > 0.05f;
}

void App::printStats() const {
  // Work is a frame's time from its start to the present, without the wait for the next one.
  auto line = [](const char* what, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
      return ms[std::min(ms.size() - 1,
                         static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
    };
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    std::printf("%s frames %zu work-ms mean %.2f p50 %.2f p95 %.2f max %.2f\n", what, ms.size(),
                mean, at(0.5), at(0.95), ms.back());
  };
  line("all", workMs_);
  line("tumbling", tumblingMs_);
  std::printf("drawn %lld of %zu frames\n", presented_, workMs_.size());
  std::printf("memory rss-kb %ld peak-kb %ld\n", statusKb("VmRSS"), statusKb("VmHWM"));
  const auto* atlas = ImGui::GetIO().Fonts;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  std::printf("glyph atlas %dx%d, renderer %s\n", atlas->TexWidth, atlas->TexHeight,
              info.name ? info.name : "?");
  std::fflush(stdout);
}

}  // namespace hilo::app
