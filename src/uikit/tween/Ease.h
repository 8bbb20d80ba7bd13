#pragma once
// Easing curves of the tween kit: each maps the linear progress 0..1 of a tween to the eased
// progress (0 at 0, 1 at 1; Back and Elastic overshoot in between). Scenes name a curve by
// its enumerator's name ("OutQuad").

#include <optional>
#include <string_view>

#include "uikit/tween/NamedEnum.h"

namespace vx::uikit {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic,
    InBounce, OutBounce,
};

// `t` is limited to 0..1 first.
float Evaluate(Ease ease, float t);

inline constexpr EnumNameTable<Ease, 17> kEaseNames{{
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"}, {Ease::OutSine, "OutSine"}, {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"}, {Ease::OutQuad, "OutQuad"}, {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"}, {Ease::OutCubic, "OutCubic"}, {Ease::InOutCubic, "InOutCubic"},
    {Ease::InBack, "InBack"}, {Ease::OutBack, "OutBack"}, {Ease::InOutBack, "InOutBack"},
    {Ease::InElastic, "InElastic"}, {Ease::OutElastic, "OutElastic"},
    {Ease::InBounce, "InBounce"}, {Ease::OutBounce, "OutBounce"},
}};

}  // namespace vx::uikit

namespace vx::engine {
template <>
struct Codec<vx::uikit::Ease> : vx::uikit::NamedEnumCodec<vx::uikit::Ease, vx::uikit::kEaseNames> {};
}  // namespace vx::engine
