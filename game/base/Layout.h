// The layout every screen is placed on, and the middle columns that a 1024-wide window shows.
#pragma once

namespace layout {

constexpr float kWidth = 1280.0f;
constexpr float kHeight = 768.0f;
constexpr float kShownLeft = 128.0f;
constexpr float kShownRight = 1152.0f;

} // namespace layout
