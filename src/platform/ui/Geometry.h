// The platform's geometry values: points, sizes and rectangles in floating-point units (the window's
// own units) and in integer pixels (RectInt32 of the app window). Pure values; any thread.
#pragma once

#include <cstdint>

namespace pal {

struct Point {
  float X = 0;
  float Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float Width = 0;
  float Height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct PointInt32 {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const PointInt32&, const PointInt32&) = default;
};

struct SizeInt32 {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  friend bool operator==(const SizeInt32&, const SizeInt32&) = default;
};

struct RectInt32 {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  friend bool operator==(const RectInt32&, const RectInt32&) = default;
};

}  // namespace pal
