/*
 * Places the UI of one world, lists what to draw and routes pointers and focus through it. Layout
 * walks the active canvases depth first into one flat element list: that order is the draw order,
 * and read backwards it finds the topmost element under a point. Tween only marks the list stale;
 * readers call EnsureLayout before using it. A press finds its targets once, and later moves and
 * the release go to those objects. Handlers may change pointers and components, so state is copied
 * or looked up again around calls. ObjectDestroyed drops the raw addresses held in lists, pointers
 * and focus.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <array>
#include <map>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TweenRunner.h"

namespace Engine {

// [SECTION] Lifetime

namespace {
// Starts at 1 because 0 in a canvas means that no system lists it. Unlike an address, a number is
// not used twice, so a mark left by a dead system matches no new one.
uint64_t g_nextSerial = 1;
}

UISystem::UISystem(World&) : _tweens(std::make_unique<TweenRunner>()), _serial(g_nextSerial++) {}
UISystem::~UISystem() = default;

UISystem& UISystem::Of(World& world) {
    if (UISystem* ui = world.FindSystem<UISystem>()) return *ui;
    // Made on demand and kept until a later world reuses the slot; a world never outlives
    // the systems it holds, and a dead world's system is only deleted, never called.
    static std::map<World*, std::unique_ptr<UISystem>> made;
    auto& slot = made[&world];
    slot = std::make_unique<UISystem>(world);
    world.AddSystem(slot.get());
    return *slot;
}

// The serial on the canvas stands in for a search of the list, so adding twice lists it once. The
// order of arrival matters: Layout uses it to break ties in sortingOrder.
void UISystem::AddCanvas(Canvas* canvas) {
    if (canvas->_listedBy == _serial) return;
    _canvases.push_back(canvas);
    canvas->_listedBy = _serial;
}

void UISystem::RemoveCanvas(Canvas* canvas) {
    if (canvas->_listedBy != _serial) return;
    std::erase(_canvases, canvas);
    canvas->_listedBy = 0;
}

// A held pointer stays in the list with its targets nulled, so its release still goes through and
// simply calls nothing on this object.
void UISystem::ObjectDestroyed(SceneObject& object) {
    _tweens->DropOwner(object);
    std::erase_if(_canvases, [&](Canvas* c) {
        if (&c->Object() != &object) return false;
        c->_listedBy = 0;
        return true;
    });
    std::erase_if(_elements, [&](const UIElement& e) { return &e.rect->Object() == &object; });
    if (_focused == &object) _focused = nullptr;
    for (auto& p : _pointers) {
        if (p.pressTarget == &object) p.pressTarget = nullptr;
        if (p.clickTarget == &object) p.clickTarget = nullptr;
        if (p.dragTarget == &object) p.dragTarget = nullptr;
        // The cached drag handlers belong to this object's components; without this a new object
        // at the same address could match the cache.
        if (p.dragFoundOn == &object) p.dragFoundOn = nullptr;
        if (p.data.pointerPressRaycast == &object) p.data.pointerPressRaycast = nullptr;
    }
}

void UISystem::Tween(float dt) {
    _tweens->Step(dt);
    _layoutDue = true;
}

// [SECTION] Layout

void UISystem::Layout() {
    _layoutDue = false;
    _elements.clear();
    // Room for every screen a game shows at once (a fight's HUD under a result panel, say),
    // so that a panel opening in a fight allocates nothing.
    constexpr size_t kElementRoom = 1024;
    if (_elements.capacity() < kElementRoom) _elements.reserve(kElementRoom);
    // Screen canvases by sorting order (stable: first enabled first), world canvases after.
    // An insertion sort: stable, in place, and the list is short and nearly always sorted.
    const auto before = [](const Canvas* a, const Canvas* b) {
        if (a->renderMode != b->renderMode) return a->renderMode < b->renderMode;
        return a->sortingOrder < b->sortingOrder;
    };
    _order.assign(_canvases.begin(), _canvases.end());
    for (size_t i = 1; i < _order.size(); ++i) {
        Canvas* c = _order[i];
        size_t j = i;
        // Larger entries move one place right until c fits: orders 0, 5, 3 shift the 5 and put the
        // 3 before it. Equal entries are not passed, as before is strict.
        for (; j > 0 && before(c, _order[j - 1]); --j) _order[j] = _order[j - 1];
        _order[j] = c;
    }
    for (Canvas* canvas : _order) {
        if (!canvas->IsActiveAndEnabled()) continue;
        // A canvas nested in another's tree is placed by that tree's pass.
        if (canvas->GetNode().Parent() && canvas->GetNode().Parent()->Object().GetComponentInParent<Canvas>()) continue;
        Visit(canvas->GetNode(), canvas, Affine2{}, Canvas::ScreenSize(), 1.0f, true);
    }
}

// Adds the node's element before its children, so children draw over their parent and later
// siblings over earlier ones. An inactive node, or one without a RectTransform, ends the branch.
// Alpha and blocking are passed down by value, so a group affects its own branch and not its
// siblings.
void UISystem::Visit(Node& node, Canvas* canvas, const Affine2& parentToCanvas, Vec2 parentSize, float alpha,
                     bool blocks) {
    SceneObject& object = node.Object();
    if (!object.ActiveInHierarchy()) return;
    RectTransform* rt = object.GetComponent<RectTransform>();
    if (!rt) return;
    if (rt->_group && rt->_group->Enabled()) {
        // Groups multiply down the tree: 0.5 inside 0.5 draws at 0.25. Once a group stops
        // raycasts, no group below it can let them in again.
        alpha *= rt->_group->alpha;
        blocks = blocks && rt->_group->blocksRaycasts;
    }
    // Runs before the children are placed, so a fill below this node is laid out with the current
    // value.
    if (rt->_slider && rt->_slider->Enabled()) rt->_slider->UpdateVisuals();
    Affine2 toCanvas;
    Vec2 size;
    if (&node == &canvas->GetNode()) {
        toCanvas = rt->ToCanvasSpace();
        size = canvas->CanvasSize();
    } else {
        toCanvas = parentToCanvas * rt->LocalToParent(parentSize);
        size = rt->SizeIn(parentSize);
    }
    UIElement e;
    e.rect = rt;
    // A disabled graphic leaves an element without one: nothing is drawn or hit, but ScreenPoint
    // still finds its place.
    e.graphic = rt->_graphic && rt->_graphic->Enabled() ? rt->_graphic : nullptr;
    e.canvas = canvas;
    e.toCanvas = toCanvas;
    e.size = size;
    e.alpha = alpha;
    e.blocksRaycasts = blocks;
    _elements.push_back(e);
    for (Node* child : node.Children()) Visit(*child, canvas, toCanvas, size, alpha, blocks);
}

// Goes from the last drawn element to the first, so the topmost one wins. Alpha plays no part: a
// fully faded graphic still takes the point. The result points into _elements and holds only until
// the next layout.
const UIElement* UISystem::Raycast(Vec2 screenPoint) const {
    EnsureLayout();
    for (auto it = _elements.rbegin(); it != _elements.rend(); ++it) {
        const UIElement& e = *it;
        if (!e.graphic || !e.graphic->raycastTarget || !e.blocksRaycasts) continue;
        if (e.canvas->renderMode != CanvasRenderMode::ScreenSpace) continue;
        // The point is taken back into the element's own space, where the rectangle starts at (0,
        // 0), so the same test serves rotated and scaled elements.
        const Vec2 local = e.toCanvas.Inverse().Apply(screenPoint);
        if (Rect{Vec2(0.0f), e.size}.Contains(local)) return &e;
    }
    return nullptr;
}

bool UISystem::ScreenCenter(SceneObject& object, Vec2& out) { return ScreenPoint(object, Vec2(0.5f), out); }

// Works out one object's place without the full pass, by walking up to the outermost canvas and
// multiplying the transforms back down. NotPlaced means that it has no place on the screen,
// NeedsLayout that the full pass has to answer.
UISystem::Placement UISystem::PlaceAlone(SceneObject& object, Affine2& toCanvas, Vec2& size) const {
    if (!object.ActiveInHierarchy()) return Placement::NotPlaced;
    // The branch from the object up to its root; the pass starts at the top-most canvas.
    constexpr size_t kMaxDepth = 32;
    std::array<RectTransform*, kMaxDepth> branch{};
    size_t depth = 0, top = 0;
    Canvas* canvas = nullptr;
    for (Node* n = &object.GetNode(); n; n = n->Parent()) {
        if (depth == kMaxDepth) return Placement::NeedsLayout;
        // An element's parent element and own canvas as it keeps them found (looked for again
        // when the objects' components change): the same as asking each object.
        const RectTransform* below = depth > 0 ? branch[depth - 1] : nullptr;
        RectTransform* rt = below ? const_cast<RectTransform*>(below->ParentElement(nullptr))
                                  : n->Object().GetComponent<RectTransform>();
        branch[depth++] = rt;
        if (Canvas* c = rt ? const_cast<Canvas*>(rt->OwnCanvas()) : n->Object().GetComponent<Canvas>()) {
            canvas = c;
            top = depth - 1;
        }
    }
    if (!canvas || !canvas->IsActiveAndEnabled() || canvas->renderMode != CanvasRenderMode::ScreenSpace ||
        canvas->_listedBy != _serial)
        return Placement::NotPlaced;
    for (size_t i = 0; i <= top; ++i) {
        RectTransform* rt = branch[i];
        if (!rt) return Placement::NotPlaced;
        // The pass updates sliders' fills before placing them: leave those to it.
        if (rt->_slider && rt->_slider->Enabled()) return Placement::NeedsLayout;
    }
    // A slider anywhere in the world may have its fill rectangle on this branch, and the pass
    // would change those anchors first.
    const bool fillOnBranch = object.GetWorld().VisitComponents<Slider>(
        [&](const Slider& slider) {
            return slider.fillRect && std::find(branch.begin(), branch.begin() + top + 1, slider.fillRect) !=
                                          branch.begin() + top + 1;
        },
        true);
    if (fillOnBranch) return Placement::NeedsLayout;
    toCanvas = branch[top]->ToCanvasSpace();
    size = canvas->CanvasSize();
    // With object, panel and canvas at 0, 1 and 2, top is 2 and the loop places 1 and then 0, each
    // from its parent's size. For the canvas itself top is 0 and the loop does not run.
    for (size_t i = top; i-- > 0;) {
        const Vec2 parentSize = size;
        toCanvas = toCanvas * branch[i]->LocalToParent(parentSize);
        size = branch[i]->SizeIn(parentSize);
    }
    return Placement::Placed;
}

// While the layout is stale, the single branch is tried first, which can spare a full pass.
// normalized runs from (0, 0) at the lower left to (1, 1) at the upper right: (0.5, 0.5) in a 200
// by 100 element is local (100, 50). out is untouched when the result is false.
bool UISystem::ScreenPoint(SceneObject& object, Vec2 normalized, Vec2& out) {
    if (_layoutDue) {
        Affine2 toCanvas;
        Vec2 size;
        switch (PlaceAlone(object, toCanvas, size)) {
            case Placement::Placed: out = toCanvas.Apply(size * normalized); return true;
            case Placement::NotPlaced: return false;
            case Placement::NeedsLayout: break;
        }
    }
    EnsureLayout();
    for (const UIElement& e : _elements)
        if (&e.rect->Object() == &object && e.canvas->renderMode == CanvasRenderMode::ScreenSpace) {
            out = e.toCanvas.Apply(e.size * normalized);
            return true;
        }
    return false;
}

// [SECTION] Draw list

namespace {
void EmitText(const Text& text, const UIElement& e, Color color, UIDrawList& out) {
    const Font* font = Font::Get(text.bold);
    if (!font || text.text.empty()) return;
    static thread_local std::vector<Font::Quad> quads;
    std::vector<std::string_view> lines;
    std::string_view all = text.text;
    // For a, break, b the first round finds the break at 1 and keeps a, the second starts at 2 and
    // keeps b. Empty lines, also one after a final break, are kept and take up height.
    for (size_t start = 0;;) {
        const size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const float size = text.fontSize;
    const float lineHeight = size * 1.15f;
    // Lines centred vertically in the rectangle as a block.
    const float blockTop = e.size.y * 0.5f + lineHeight * static_cast<float>(lines.size()) * 0.5f;
    for (size_t l = 0; l < lines.size(); ++l) {
        quads.clear();
        const float width = font->Layout(lines[l], size, quads);
        float x = 0.0f;
        // Each line is aligned by its own width. A centred line wider than the element gets a
        // negative x: 120 in 100 starts at -10 and spills out equally on both sides.
        if (text.alignment == TextAlignment::Center) x = (e.size.x - width) * 0.5f;
        else if (text.alignment == TextAlignment::Right) x = e.size.x - width;
        // y grows upward, so each line goes one line height lower. In an element 100 high with
        // size 20, a line is 23 high and two lines have their tops at 73 and 50, leaving 27 above
        // and below.
        const float lineTop = blockTop - lineHeight * static_cast<float>(l);
        const float baseline = lineTop - (lineHeight - (font->Ascent(size) - font->Descent(size))) * 0.5f - font->Ascent(size);
        for (const Font::Quad& q : quads) {
            UIDrawItem item;
            const Vec2 lo{x + q.min.x, baseline + q.min.y}, hi{x + q.max.x, baseline + q.max.y};
            item.corners[0] = e.toCanvas.Apply(lo);
            item.corners[1] = e.toCanvas.Apply({hi.x, lo.y});
            item.corners[2] = e.toCanvas.Apply(hi);
            item.corners[3] = e.toCanvas.Apply({lo.x, hi.y});
            item.uvMin = q.uvMin;
            item.uvMax = q.uvMax;
            item.color = color;
            item.kind = text.bold ? UIDrawKind::TextBold : UIDrawKind::Text;
            item.size = hi - lo;
            out.items.push_back(item);
        }
    }
}
// One rectangle per run of cells, the picture centred in the element at the largest cell
// size that fits.
void EmitPicture(const Picture& picture, const UIElement& e, Color tint, UIDrawList& out) {
    if (picture.Width() <= 0 || picture.Height() <= 0) return;
    // The tighter side decides: 10 by 10 cells in 200 by 100 give a cell of 10 and an origin of
    // (50, 0).
    const float cell = std::min(e.size.x / static_cast<float>(picture.Width()), e.size.y / static_cast<float>(picture.Height()));
    if (!(cell > 0.0f)) return;
    const Vec2 origin{(e.size.x - cell * static_cast<float>(picture.Width())) * 0.5f,
                      (e.size.y - cell * static_cast<float>(picture.Height())) * 0.5f};
    for (const Picture::Run& run : picture.Runs()) {
        // Row 0 is at the top while y grows upward. With a cell of 10 and an origin of (50, 0) in
        // a height of 100, row 2, first 3, count 4 spans (80, 70) to (120, 80).
        const float top = e.size.y - origin.y - cell * static_cast<float>(run.row);
        const Vec2 lo{origin.x + cell * static_cast<float>(run.first), top - cell};
        const Vec2 hi{lo.x + cell * static_cast<float>(run.count), top};
        UIDrawItem item;
        item.corners[0] = e.toCanvas.Apply(lo);
        item.corners[1] = e.toCanvas.Apply({hi.x, lo.y});
        item.corners[2] = e.toCanvas.Apply(hi);
        item.corners[3] = e.toCanvas.Apply({lo.x, hi.y});
        item.color = Color{tint.r * run.color.r, tint.g * run.color.g, tint.b * run.color.b, tint.a * run.color.a};
        item.kind = UIDrawKind::Rect;
        item.size = hi - lo;
        out.items.push_back(item);
    }
}
}  // namespace

void UISystem::BuildDrawList(UIDrawList& out) const {
    EnsureLayout();
    out.Clear();
    const Canvas* current = nullptr;
    for (const UIElement& e : _elements) {
        // The elements of a canvas lie together in the list, so a change of canvas starts a new
        // batch. The first element of each is the canvas root, and so e.rect below is the canvas's
        // own rectangle.
        if (e.canvas != current) {
            current = e.canvas;
            UIDrawBatch b;
            b.worldSpace = current->renderMode == CanvasRenderMode::WorldSpace;
            if (b.worldSpace) {
                const Vec2 size = current->CanvasSize();
                const RectTransform* rt = e.rect;
                // Moves the lower left corner so that the pivot lands on the node's origin: a
                // pivot of (0.5, 0.5) in 400 by 300 shifts by (-200, -150).
                const Vec2 origin = -rt->pivot * size;
                b.toWorld = current->GetNode().LocalToWorld() * glm::translate(glm::mat4(1.0f), Vec3(origin, 0.0f));
            }
            b.first = out.items.size();
            out.batches.push_back(b);
        }
        if (e.graphic) {
            Color color = e.graphic->color;
            color.a *= e.alpha;
            if (color.a > 0.001f) {
                if (const auto* image = dynamic_cast<const Image*>(e.graphic); image && image->picture) {
                    EmitPicture(*image->picture, e, color, out);
                } else if (image) {
                    UIDrawItem item;
                    item.corners[0] = e.toCanvas.Apply({0.0f, 0.0f});
                    item.corners[1] = e.toCanvas.Apply({e.size.x, 0.0f});
                    item.corners[2] = e.toCanvas.Apply(e.size);
                    item.corners[3] = e.toCanvas.Apply({0.0f, e.size.y});
                    item.color = color;
                    // Cast by number, so the shapes of Image must keep the values of UIDrawKind.
                    item.kind = static_cast<UIDrawKind>(image->shape);
                    item.fillMethod = static_cast<uint8_t>(image->fillMethod);
                    item.fillAmount = Clamp01(image->fillAmount);
                    item.size = e.size;
                    item.cornerRadius = image->cornerRadius;
                    out.items.push_back(item);
                } else if (const auto* text = dynamic_cast<const Text*>(e.graphic)) {
                    EmitText(*text, e, color, out);
                }
            }
        }
        out.batches.back().count = out.items.size() - out.batches.back().first;
    }
    DrawFocusFrame(out);
}

// [SECTION] Pointer routing

namespace {
// The first object from `start` up through its ancestors with an active handler of kind H.
template <class H>
SceneObject* FindHandlerObject(SceneObject* start) {
    for (SceneObject* o = start; o; o = o->GetNode().Parent() ? &o->GetNode().Parent()->Object() : nullptr) {
        for (const auto& c : o->Components())
            if (dynamic_cast<H*>(c.get()) && c->IsActiveAndEnabled() && !c->IsDestroyed()) return o;
    }
    return nullptr;
}

template <class Entry>
void SortByPriority(Entry* handlers, size_t count) {
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && handlers[j].first->HandlerPriority() < handlers[j - 1].first->HandlerPriority(); --j)
            std::swap(handlers[j], handlers[j - 1]);
}

// Calls every active handler of kind H on `target`, lowest priority first (equal priorities in
// component order). An object has a handful of handlers: they are kept and sorted (an insertion
// sort, stable) on the stack, so that a drag every frame allocates nothing.
template <class H, class F>
void Dispatch(SceneObject* target, F call) {
    if (!target) return;
    using Entry = std::pair<H*, Component*>;
    constexpr size_t kInPlace = 16;
    std::array<Entry, kInPlace> inPlace;
    std::vector<Entry> more;  // only for an object with more handlers than that
    size_t count = 0;
    // All handlers are collected before any is called, so a handler that adds or removes
    // components does not disturb this loop.
    for (const auto& c : target->Components())
        if (auto* h = dynamic_cast<H*>(c.get())) {
            // The 17th handler copies the first 16 into the vector and is appended to it, as are
            // those after it.
            if (count == kInPlace) more.assign(inPlace.begin(), inPlace.end());
            if (count < kInPlace) inPlace[count] = {h, c.get()};
            else more.emplace_back(h, c.get());
            ++count;
        }
    Entry* handlers = count > kInPlace ? more.data() : inPlace.data();
    SortByPriority(handlers, count);
    // Tested at the call and not while collecting, because an earlier handler may have disabled or
    // destroyed a later one.
    for (size_t i = 0; i < count; ++i)
        if (handlers[i].second->IsActiveAndEnabled() && !handlers[i].second->IsDestroyed()) call(*handlers[i].first);
}
}  // namespace

UISystem::PointerState* UISystem::FindPointer(int id) {
    for (auto& p : _pointers)
        if (p.id == id) return &p;
    return nullptr;
}

void UISystem::PointerDown(int pointerId, Vec2 position) { Press(pointerId, position, nullptr); }

void UISystem::PointerDownOn(int pointerId, SceneObject& target, Vec2 position) { Press(pointerId, position, &target); }

bool UISystem::IsDragging(int pointerId) const {
    return std::any_of(_pointers.begin(), _pointers.end(),
                       [&](const PointerState& p) { return p.id == pointerId && p.dragStarted; });
}

void UISystem::Press(int pointerId, Vec2 position, SceneObject* target) {
    // A second press of a held pointer ends the first one, so handlers get its release before the
    // new press.
    if (FindPointer(pointerId)) PointerUp(pointerId, position);
    Layout();
    // A real finger or the mouse hides the focus frame again.
    if (pointerId >= -1) _focusVisible = false;
    PointerState state;
    state.id = pointerId;
    state.data.pointerId = pointerId;
    state.data.position = position;
    state.data.pressPosition = position;
    const UIElement* hit = target ? nullptr : Raycast(position);
    SceneObject* hitObject = target ? target : hit ? &hit->rect->Object() : nullptr;
    state.data.pointerPressRaycast = hitObject;
    // The three searches are independent: a button in a scrolling list can take the click while
    // the list above it takes the drag.
    state.pressTarget = FindHandlerObject<IPointerDownHandler>(hitObject);
    state.clickTarget = FindHandlerObject<IPointerClickHandler>(hitObject);
    state.dragTarget = FindHandlerObject<IDragHandler>(hitObject);
    // Stored before the dispatch, so a handler can move or release this pointer; the dispatch
    // itself uses local copies, as the vector may change.
    _pointers.push_back(state);
    const PointerEventData data = state.data;
    Dispatch<IPointerDownHandler>(state.pressTarget, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void UISystem::PointerMove(int pointerId, Vec2 position) {
    PointerState* p = FindPointer(pointerId);
    if (!p) return;
    p->data.delta = position - p->data.position;
    p->data.position = position;
    if (!p->dragTarget) return;
    if (!p->dragStarted) {
        // Measured from the press, not from the last move, so slow moves add up. With a threshold
        // of 10, a press at (100, 100) has gone 6 at (106, 100) and starts the drag at (106, 108),
        // where the distance is 10.
        if (glm::length(position - p->data.pressPosition) < dragThreshold) return;
        p->dragStarted = true;
        p->data.dragging = true;
        const PointerEventData data = p->data;
        SceneObject* target = p->dragTarget;
        Dispatch<IBeginDragHandler>(target, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        // The handler may have released this pointer or added another, which moves the entries.
        p = FindPointer(pointerId);
        if (!p) return;
    }
    const PointerEventData data = p->data;
    Drag(*p, data);
}

void UISystem::Drag(PointerState& p, const PointerEventData& data) {
    SceneObject* target = p.dragTarget;
    if (!target) return;
    if (p.dragFoundOn != target || p.dragFoundVersion != target->ComponentsVersion()) {
        p.dragFoundOn = nullptr;
        size_t count = 0;
        for (const auto& c : target->Components())
            if (auto* h = dynamic_cast<IDragHandler*>(c.get())) {
                if (count < PointerState::kDragRoom) p.dragHandlers[count] = {h, c.get()};
                ++count;
            }
        if (count > PointerState::kDragRoom) {
            Dispatch<IDragHandler>(target, [&](IDragHandler& h) { h.OnDrag(data); });
            return;
        }
        SortByPriority(p.dragHandlers.data(), count);
        p.dragFoundOn = target;
        p.dragFoundVersion = target->ComponentsVersion();
        p.dragCount = count;
    }
    // A copy: a handler may press another pointer, which moves `p`.
    const auto handlers = p.dragHandlers;
    const size_t count = p.dragCount;
    for (size_t i = 0; i < count; ++i)
        if (handlers[i].second->IsActiveAndEnabled() && !handlers[i].second->IsDestroyed()) handlers[i].first->OnDrag(data);
}

void UISystem::PointerUp(int pointerId, Vec2 position) {
    PointerState* p = FindPointer(pointerId);
    if (!p) return;
    PointerState state = *p;
    // Removed before any handler runs, so one may press the same id again without meeting the old
    // state.
    std::erase_if(_pointers, [&](const PointerState& s) { return s.id == pointerId; });
    state.data.delta = position - state.data.position;
    state.data.position = position;
    Layout();
    const UIElement* hit = Raycast(position);
    SceneObject* releaseClick = FindHandlerObject<IPointerClickHandler>(hit ? &hit->rect->Object() : nullptr);
    const PointerEventData data = state.data;
    Dispatch<IPointerUpHandler>(state.pressTarget, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // A click needs the release over the same click handler as the press and no drag in between,
    // so a release sends either a click or the end of a drag, not both.
    if (!state.dragStarted && state.clickTarget && state.clickTarget == releaseClick)
        Dispatch<IPointerClickHandler>(state.clickTarget, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    if (state.dragStarted)
        Dispatch<IEndDragHandler>(state.dragTarget, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
}

void UISystem::Click(Vec2 position) {
    // A pointer id of its own, so a script's click never disturbs a held touch.
    constexpr int kScriptPointer = -100;
    PointerDown(kScriptPointer, position);
    PointerUp(kScriptPointer, position);
}

bool UISystem::Click(SceneObject& object) {
    Layout();
    Vec2 centre;
    if (!ScreenCenter(object, centre)) return false;
    // The topmost element at the centre gets the click, which can be another one lying over the
    // object. True means only that the object has a place on the screen.
    Click(centre);
    return true;
}

// [SECTION] Keyboard and gamepad focus

std::vector<SceneObject*> UISystem::Focusables() {
    EnsureLayout();
    struct Entry {
        SceneObject* object;
        Vec2 centre;
    };
    std::vector<Entry> found;
    for (const UIElement& e : _elements) {
        if (e.canvas->renderMode != CanvasRenderMode::ScreenSpace || !e.blocksRaycasts || e.alpha < 0.01f) continue;
        SceneObject& o = e.rect->Object();
        bool pressable = false;
        for (const auto& c : o.Components())
            pressable = pressable || (dynamic_cast<IPointerClickHandler*>(c.get()) && c->IsActiveAndEnabled());
        if (!pressable) continue;
        const Vec2 centre = e.toCanvas.Apply(e.size * 0.5f);
        // Keeps an object only when a click at its centre would reach it: a label on a button
        // leads up to the button, a panel covering it does not.
        const UIElement* hit = Raycast(centre);
        if (!hit || FindHandlerObject<IPointerClickHandler>(&hit->rect->Object()) != &o) continue;
        found.push_back({&o, centre});
    }
    // Rows within a few pixels count as one row.
    std::stable_sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (std::abs(a.centre.y - b.centre.y) > 4.0f) return a.centre.y > b.centre.y;
        return a.centre.x < b.centre.x;
    });
    std::vector<SceneObject*> out;
    for (const Entry& e : found) out.push_back(e.object);
    return out;
}

// Also repairs the focus: when the object is no longer in the list, the first one takes over, or
// none if the list is empty.
SceneObject* UISystem::Focused() {
    const std::vector<SceneObject*> all = Focusables();
    if (std::find(all.begin(), all.end(), _focused) == all.end()) _focused = all.empty() ? nullptr : all.front();
    return _focused;
}

void UISystem::MoveFocus(int step) {
    const std::vector<SceneObject*> all = Focusables();
    if (all.empty()) {
        _focused = nullptr;
        return;
    }
    const auto it = std::find(all.begin(), all.end(), _focused);
    if (it == all.end()) {
        _focused = step >= 0 ? all.front() : all.back();
        return;
    }
    const long n = static_cast<long>(all.size());
    // step % n keeps the sign of step, so n is added before the last modulo. With 4 entries and
    // the focus at 0, a step of -1 gives 0 - 1 + 4 = 3, the last one.
    const long i = ((it - all.begin()) + step % n + n) % n;
    _focused = all[static_cast<size_t>(i)];
}

bool UISystem::PressFocused() {
    SceneObject* target = Focused();
    if (!target) return false;
    // A pointer id of its own, as a script's click has.
    constexpr int kFocusPointer = -101;
    Vec2 centre;
    if (!ScreenCenter(*target, centre)) return false;
    // The press goes to the target without a raycast. The release does raycast, and Focusables has
    // tested that this centre leads to the target, so the click arrives unless the press changed
    // the layout. An id below -1 leaves the focus frame visible.
    PointerDownOn(kFocusPointer, *target, centre);
    PointerUp(kFocusPointer, centre);
    return true;
}

void UISystem::DrawFocusFrame(UIDrawList& out) const {
    if (!_focusVisible || !_focused) return;
    EnsureLayout();
    const UIElement* e = nullptr;
    for (const UIElement& el : _elements)
        if (&el.rect->Object() == _focused && el.canvas->renderMode == CanvasRenderMode::ScreenSpace) e = &el;
    if (!e) return;
    // Four bars just outside the element's rectangle, over everything else.
    UIDrawBatch b;
    b.first = out.items.size();
    // The length of one canvas unit in pixels. At scale 2, t is 3 units, which is 6 pixels again;
    // a collapsed transform falls back to 6 units instead of dividing by almost nothing.
    const float scale = glm::length(e->toCanvas.Apply({1.0f, 0.0f}) - e->toCanvas.Apply({0.0f, 0.0f}));
    const float t = scale > 1e-4f ? 6.0f / scale : 6.0f;
    const Vec2 lo{-t, -t}, hi = e->size + Vec2(t, t);
    struct Bar {
        Vec2 lo, hi;
    };
    // Bottom, top, left and right, in the element's own space, so they turn with it.
    const Bar bars[] = {{lo, {hi.x, 0.0f}}, {{lo.x, e->size.y}, hi}, {lo, {0.0f, hi.y}}, {{e->size.x, lo.y}, hi}};
    for (const Bar& r : bars) {
        UIDrawItem item;
        item.corners[0] = e->toCanvas.Apply(r.lo);
        item.corners[1] = e->toCanvas.Apply({r.hi.x, r.lo.y});
        item.corners[2] = e->toCanvas.Apply(r.hi);
        item.corners[3] = e->toCanvas.Apply({r.lo.x, r.hi.y});
        item.color = Color(1.0f, 0.85f, 0.2f, 1.0f);
        item.size = r.hi - r.lo;
        out.items.push_back(item);
    }
    b.count = out.items.size() - b.first;
    out.batches.push_back(b);
}


}  // namespace Engine
