#include "app/DieView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/Widgets.h"

namespace hilo::app {

namespace {

using engine::Vec3;

Vec3 normalised(Vec3 v) {
  const float l = v.length();
  return l > 0 ? v * (1 / l) : v;
}

const Vec3 kLight = normalised({-0.35f, 1.0f, -0.55f});  // towards the light

ImU32 shaded(ImVec4 c, float light, float alpha = 1) {
  return ImGui::ColorConvertFloat4ToU32({c.x * light, c.y * light, c.z * light, c.w * alpha});
}

float lambert(Vec3 normal) {
  return 0.42f + 0.58f * std::max(0.0f, normal.dot(kLight));
}

// The six faces of a unit box: normal and two in-face axes.
struct Face {
  Vec3 n, u, v;
  int pips;  // the die's face number on this side
};
// Face 1 on +y, 6 on -y, 2 on +x, 5 on -x, 3 on +z, 4 on -z, as the die's markers say.
constexpr std::array<Face, 6> kFaces{{
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, 6},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2},
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 5},
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, 3},
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 4},
}};

struct Pip {
  float u, v;
};
constexpr float kA = 0.5f;
const std::array<std::vector<Pip>, 7> kPips{{
    {},
    {{0, 0}},
    {{-kA, -kA}, {kA, kA}},
    {{-kA, -kA}, {0, 0}, {kA, kA}},
    {{-kA, -kA}, {-kA, kA}, {kA, -kA}, {kA, kA}},
    {{-kA, -kA}, {-kA, kA}, {kA, -kA}, {kA, kA}, {0, 0}},
    {{-kA, -kA}, {-kA, 0}, {-kA, kA}, {kA, -kA}, {kA, 0}, {kA, kA}},
}};

Vec3 scaled(Vec3 v, Vec3 s) {
  return {v.x * s.x, v.y * s.y, v.z * s.z};
}

ImVec4 toVec4(const engine::Colour& c) {
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

DieView::DieView() {
  // Above and in front of the landing area (x -8..8, z 17..33 on a table top at y = -14).
  eye_ = {0, 9, 4};
  const Vec3 target{0, -13, 25};
  forward_ = normalised(target - eye_);
  right_ = normalised(Vec3{0, 1, 0}.cross(forward_));
  up_ = forward_.cross(right_);
  // The spawn point shows just under the balances, the landing area between them and the bets.
  focal_ = 1500;
  centre_ = {540, 1120};
}

std::optional<ImVec2> DieView::project(Vec3 p) const {
  const Vec3 d = p - eye_;
  const float depth = d.dot(forward_);
  if (depth < 0.1f) return std::nullopt;
  return ImVec2{centre_.x + focal_ * d.dot(right_) / depth,
                centre_.y - focal_ * d.dot(up_) / depth};
}

bool DieView::facesCamera(Vec3 centre, Vec3 normal) const {
  return normal.dot(eye_ - centre) > 0;
}

void DieView::polygon(ImDrawList* dl, const CanvasMap& map, const Vec3* points, int n, ImU32 fill,
                      ImU32 edge) const {
  std::array<ImVec2, 32> out{};
  n = std::min(n, static_cast<int>(out.size()));
  for (int i = 0; i < n; ++i) {
    const auto p = project(points[i]);
    if (!p) return;
    out[static_cast<std::size_t>(i)] = map.point(p->x, p->y);
  }
  dl->AddConvexPolyFilled(out.data(), n, fill);
  if (edge)
    dl->AddPolyline(out.data(), n, edge, ImDrawFlags_Closed, std::max(1.0f, map.size(2.5f)));
}

void DieView::drawBox(ImDrawList* dl, const CanvasMap& map, const Box& box, ImVec4 colour,
                      bool outline) const {
  for (const auto& f : kFaces) {
    const Vec3 n = box.pose.rotation.rotate(f.n);
    const Vec3 c = box.pose.position + box.pose.rotation.rotate(scaled(f.n, box.half));
    if (!facesCamera(c, n)) continue;
    const Vec3 u = box.pose.rotation.rotate(scaled(f.u, box.half));
    const Vec3 v = box.pose.rotation.rotate(scaled(f.v, box.half));
    const Vec3 quad[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
    const float light = lambert(n);
    polygon(dl, map, quad, 4, shaded(colour, light), outline ? shaded(colour, light * 0.7f) : 0);
  }
}

void DieView::draw(ImDrawList* dl, const CanvasMap& map, const engine::Scene& scene) const {
  const Rect canvas = map.rect({0, 0, kCanvasWidth, kCanvasHeight});
  dl->PushClipRect(canvas.min(), canvas.max(), true);
  for (const auto& o : scene.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    const auto* mesh = o->get<engine::MeshRenderer>();
    if (mesh && mesh->enabled && mesh->mesh == "table") drawTable(dl, map, *o);
  }
  for (const auto& o : scene.objects()) {
    if (o->destroyed() || !o->activeInHierarchy() || o->tag() != "Cube") continue;
    const auto* mesh = o->get<engine::MeshRenderer>();
    if (mesh && mesh->enabled) drawDie(dl, map, *o);
  }
  dl->PopClipRect();
}

void DieView::drawTable(ImDrawList* dl, const CanvasMap& map,
                        const engine::GameObject& table) const {
  const auto* mesh = table.get<engine::MeshRenderer>();
  const ImVec4 felt =
      mesh->materials.empty() ? ImVec4{0.13f, 0.50f, 0.40f, 1} : toVec4(mesh->materials[0]);
  const ImVec4 wood{0.45f, 0.27f, 0.16f, 1};
  const engine::Pose pose = table.worldPose();
  // The frame around the felt, then the felt itself a hair above the frame's top.
  drawBox(dl, map, {{pose.position + Vec3{0, -0.1f, 0}, pose.rotation}, {13, 0.6f, 13}}, wood,
          false);
  const Vec3 top = pose.position + Vec3{0, 0.5f, 0};
  const Vec3 felt4[4] = {top + Vec3{-12, 0.01f, -12}, top + Vec3{12, 0.01f, -12},
                         top + Vec3{12, 0.01f, 12}, top + Vec3{-12, 0.01f, 12}};
  polygon(dl, map, felt4, 4, shaded(felt, lambert({0, 1, 0})));
}

void DieView::drawDie(ImDrawList* dl, const CanvasMap& map, const engine::GameObject& die) const {
  // The model's first material colours the pips, its second the body.
  const auto* mesh = die.get<engine::MeshRenderer>();
  const ImVec4 pip =
      mesh->materials.size() > 0 ? toVec4(mesh->materials[0]) : ImVec4{0.98f, 0.98f, 0.97f, 1};
  const ImVec4 body =
      mesh->materials.size() > 1 ? toVec4(mesh->materials[1]) : ImVec4{0.96f, 0.96f, 0.94f, 1};
  const engine::Pose pose = die.worldPose();

  // A soft shadow on the table top, smaller and darker the lower the die is.
  const float height = std::max(0.0f, pose.position.y + 13.0f);
  const float radius = 1.4f + 0.05f * height;
  const float alpha = 0.5f / (1 + 0.3f * height);
  std::array<Vec3, 20> ring{};
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(ring.size());
    ring[i] = {pose.position.x + radius * std::cos(a), -13.98f,
               pose.position.z + radius * std::sin(a)};
  }
  polygon(dl, map, ring.data(), static_cast<int>(ring.size()),
          IM_COL32(0, 0, 0, static_cast<int>(alpha * 255)));

  // The body a shade darker, then each visible face inset on it: the edges read as rounded.
  drawBox(dl, map, {pose, {1, 1, 1}}, {body.x * 0.8f, body.y * 0.8f, body.z * 0.8f, body.w}, false);
  for (const auto& f : kFaces) {
    const Vec3 n = pose.rotation.rotate(f.n);
    const Vec3 c = pose.position + n * 1.002f;
    if (!facesCamera(c, n)) continue;
    const Vec3 u = pose.rotation.rotate(f.u) * 0.9f;
    const Vec3 v = pose.rotation.rotate(f.v) * 0.9f;
    std::array<Vec3, 8> face{};
    // An octagon: the square with its corners cut.
    const float k = 0.78f;
    const float corners[8][2] = {{-k, -1}, {k, -1}, {1, -k}, {1, k},
                                 {k, 1},   {-k, 1}, {-1, k}, {-1, -k}};
    for (std::size_t i = 0; i < face.size(); ++i)
      face[i] = c + u * corners[i][0] + v * corners[i][1];
    polygon(dl, map, face.data(), static_cast<int>(face.size()), shaded(body, lambert(n)));
  }
  for (const auto& f : kFaces) {
    const Vec3 n = pose.rotation.rotate(f.n);
    const Vec3 c = pose.position + n * 1.005f;
    if (!facesCamera(c, n)) continue;
    const Vec3 u = pose.rotation.rotate(f.u);
    const Vec3 v = pose.rotation.rotate(f.v);
    const float light = lambert(n);
    const ImU32 colour = shaded(pip, light);
    // A dark rim keeps light pips readable on the light body colours.
    const ImU32 rim = shaded(body, light * 0.45f);
    for (const auto& p : kPips[static_cast<std::size_t>(f.pips)]) {
      const Vec3 at = c + u * p.u + v * p.v;
      for (const auto& [size, fill] : {std::pair{0.2f, rim}, std::pair{0.16f, colour}}) {
        std::array<Vec3, 12> disc{};
        for (std::size_t i = 0; i < disc.size(); ++i) {
          const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(disc.size());
          disc[i] = at + u * (size * std::cos(a)) + v * (size * std::sin(a));
        }
        polygon(dl, map, disc.data(), static_cast<int>(disc.size()), fill);
      }
    }
  }
}

}  // namespace hilo::app
