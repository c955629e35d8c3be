/*
 * Hands the global type registry to one user-interface class after another, so that each class
 * describes itself and this list only decides which are included.
 */
#include "engine/ui/UITypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/ui/Button.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/OnScreenJoystick.h"
#include "engine/ui/PhysicalSize.h"
#include "engine/ui/Pulse.h"
#include "engine/ui/Picture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Tween.h"

namespace Engine {

void RegisterUITypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call made from inside one of the registrations below
    // returns at once instead of beginning the list again.
    done = true;
    TypeRegistry& r = TypeRegistry::Global();
    CallbackList::Register(r);
    Tween::RegisterTypes(r);
    RectTransform::Register(r);
    Canvas::Register(r);
    CanvasGroup::Register(r);
    Graphic::Register(r);
    Image::Register(r);
    Text::Register(r);
    Slider::Register(r);
    Button::Register(r);
    OnScreenJoystick::Register(r);
    Pulse::Register(r);
    PhysicalSize::Register(r);
    RegisterPictureLoader();
}

}  // namespace Engine
