// Small value types for positions and orientations; the physics keeps its own copies.
#pragma once

#include <cmath>

namespace hilo::engine {

struct Vec3 {
  float x = 0, y = 0, z = 0;

  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend bool operator==(Vec3 a, Vec3 b) = default;
  float dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
  Vec3 cross(Vec3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float length() const { return std::sqrt(dot(*this)); }
};

// Unit quaternion (x, y, z, w).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  friend Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  Vec3 rotate(Vec3 v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = u.cross(v) * 2.0f;
    return v + t * w + u.cross(t);
  }
  static Quat axisAngle(Vec3 axis, float radians) {
    const float s = std::sin(radians / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians / 2)};
  }
  // Euler angles in degrees, applied about z, then x, then y (the game's convention).
  static Quat euler(float xDeg, float yDeg, float zDeg) {
    constexpr float kRad = 3.14159265358979f / 180.0f;
    return axisAngle({0, 1, 0}, yDeg * kRad) * axisAngle({1, 0, 0}, xDeg * kRad) *
           axisAngle({0, 0, 1}, zDeg * kRad);
  }
};

struct Pose {
  Vec3 position;
  Quat rotation;

  Pose operator*(const Pose& local) const {
    return {position + rotation.rotate(local.position), rotation * local.rotation};
  }
};

}  // namespace hilo::engine
