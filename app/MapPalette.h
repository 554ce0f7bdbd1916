#pragma once

#include "app/Picture.h"

// The colours of the level maps, named once for the drawing, its legend and the tests that
// read maps back.
namespace Runner::MapPalette {

inline constexpr Rgb kPage{246, 244, 238};
inline constexpr Rgb kInk{30, 30, 34};
inline constexpr Rgb kTrack{196, 200, 208};
inline constexpr Rgb kWall{52, 64, 160};
inline constexpr Rgb kDeadZone{222, 92, 92};
inline constexpr Rgb kObstacle{40, 40, 48};
inline constexpr Rgb kPack{160, 110, 60};
inline constexpr Rgb kCoin{240, 190, 20};
inline constexpr Rgb kMissed{200, 0, 0};
inline constexpr Rgb kPosePoint{120, 60, 170};
inline constexpr Rgb kPad{60, 190, 90};
inline constexpr Rgb kSlowZone{175, 130, 225};
inline constexpr Rgb kCameraStop{255, 255, 255};
inline constexpr Rgb kRelay{0, 160, 160};
inline constexpr Rgb kFailure{230, 0, 0};
// The shapes the path is coloured by.
inline constexpr Rgb kRest{110, 110, 110};
inline constexpr Rgb kTall{30, 90, 230};
inline constexpr Rgb kWide{245, 150, 0};
inline constexpr Rgb kLeanLeft{20, 170, 60};
inline constexpr Rgb kLeanRight{170, 40, 200};

} // namespace Runner::MapPalette
