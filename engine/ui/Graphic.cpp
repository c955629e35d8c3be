/*
 * Describes the drawn elements to the type registry and ties each graphic to the RectTransform on
 * its object. The transform keeps a direct pointer to one graphic, set on creation and cleared on
 * destruction, so layout needs no component lookup. Image and Text name Graphic as their base,
 * next to their own fields.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Picture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine {

void Graphic::Register(TypeRegistry& registry) {
    registry.Component<Graphic>("Graphic").Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

void Graphic::OnCreate() {
    // RectTransform::OnCreate makes the same link from its side, so it forms whichever of the two
    // is created first. A slot already taken is kept: the first graphic wins.
    if (auto* rt = GetComponent<RectTransform>(); rt && !rt->_graphic) rt->_graphic = this;
}

void Graphic::OnDestroy() {
    // Only the linked graphic may clear the pointer; destroying a second graphic on the object
    // must not unlink the first.
    if (auto* rt = GetComponent<RectTransform>(); rt && rt->_graphic == this) rt->_graphic = nullptr;
}

void Image::Register(TypeRegistry& registry) {
    registry.Enum<ImageShape>("ImageShape", {{"Rect", ImageShape::Rect},
                                             {"RoundedRect", ImageShape::RoundedRect},
                                             {"Circle", ImageShape::Circle},
                                             {"Star", ImageShape::Star}});
    registry.Enum<FillMethod>("FillMethod",
                              {{"None", FillMethod::None}, {"Horizontal", FillMethod::Horizontal}, {"Radial", FillMethod::Radial}});
    registry.Component<Image>("Image")
        .Base<Graphic>()
        .Field("shape", &Image::shape)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("cornerRadius", &Image::cornerRadius)
        .Field("picture", &Image::picture);
}

void Text::Register(TypeRegistry& registry) {
    registry.Enum<TextAlignment>("TextAlignment",
                                 {{"Left", TextAlignment::Left}, {"Center", TextAlignment::Center}, {"Right", TextAlignment::Right}});
    registry.Component<Text>("Text")
        .Base<Graphic>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("bold", &Text::bold)
        .Field("alignment", &Text::alignment);
}

}  // namespace Engine
