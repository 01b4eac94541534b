// The form as screen readers see it, through Active Accessibility (and UI Automation's bridge
// to it). The buttons are windows of the system's own and speak for themselves; the labels are
// painted by the form, so its client object lists them after its windows, as simple elements
// with their text for a name.
#include "Win32Accessibility.h"

#include <objbase.h>
#include <oleacc.h>

#include <cstring>

#include <vector>

namespace vcl::win32 {

namespace {

// The accessibility and COM libraries, loaded only once a screen reader asks for the form: as
// imports they would be loaded at every start, for some megabytes.
struct Libraries {
  decltype(&::CreateStdAccessibleObject) CreateStdAccessibleObject = nullptr;
  decltype(&::AccessibleObjectFromWindow) AccessibleObjectFromWindow = nullptr;
  decltype(&::LresultFromObject) LresultFromObject = nullptr;
  decltype(&::SysAllocString) SysAllocString = nullptr;
  // All four or nothing: Answer() makes no FormAccessible unless every function was found, so its
  // methods call them without a check.
  bool Loaded() const {
    return CreateStdAccessibleObject && AccessibleObjectFromWindow && LresultFromObject &&
           SysAllocString;
  }
};

// A missing library leaves `function` as it was; a missing name makes it null.
template <class F>
void Resolve(HMODULE library, const char* name, F& function) {
  // Through void (*)(), which a function pointer may be cast from and to without warning.
  if (library)
    function = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

const Libraries& Load() {
  // Runs once, at the first call. The libraries are never freed, as the pointers into them stay in
  // use.
  static const Libraries libraries = [] {
    Libraries loaded;
    HMODULE ole32 = LoadLibraryW(L"ole32.dll");
    using CoInitializeExType = HRESULT(WINAPI*)(LPVOID, DWORD);
    CoInitializeExType coInitializeEx = nullptr;
    // COM has to be up on this thread before oleacc is used. S_FALSE, for a thread already in such
    // an apartment, does not count as FAILED(); a thread in the multithreaded one does fail, and
    // all pointers stay null.
    Resolve(ole32, "CoInitializeEx", coInitializeEx);
    // The apartment lasts as long as the process.
    if (!coInitializeEx || FAILED(coInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return loaded;
    HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
    HMODULE oleaut32 = LoadLibraryW(L"oleaut32.dll");
    Resolve(oleacc, "CreateStdAccessibleObject", loaded.CreateStdAccessibleObject);
    Resolve(oleacc, "AccessibleObjectFromWindow", loaded.AccessibleObjectFromWindow);
    Resolve(oleacc, "LresultFromObject", loaded.LresultFromObject);
    Resolve(oleaut32, "SysAllocString", loaded.SysAllocString);
    return loaded;
  }();
  return libraries;
}

// A VARIANT holding a number, as VariantInit and an assignment would make it.
void SetNumber(VARIANT* variant, LONG value) {
  std::memset(variant, 0, sizeof *variant);
  variant->vt = VT_I4;
  variant->lVal = value;
}

// Wraps the system's standard object for the client area and adds the labels to it. Child ids run
// on from one kind to the next: 0 is the form, 1 to Windowed() are its child windows, and the
// labels come after. With 3 windows and 2 labels, the labels are 4 and 5. Windows and labels are
// listed anew on each call, so an id shifts when one before it comes or goes.
class FormAccessible final : public IAccessible {
 public:
  // If the system makes no standard object, FStandard stays null, and the methods that need it
  // answer as they do after Disconnect().
  FormAccessible(HWND window, TForm& form) : FWindow(window), FForm(&form) {
    Load().CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                     reinterpret_cast<void**>(&FStandard));
  }

  // Called by the owner when the form goes and again by the last Release(), so a second call must
  // do no harm: FStandard is null by then. With FForm null, Windowed() is 0 and Texts() is empty.
  void Disconnect() {
    FForm = nullptr;
    if (FStandard) FStandard->Release();
    FStandard = nullptr;
  }

  // The child id of a graphic control that shows text; 0 for none.
  LONG IdOf(const TGraphicControl& control) {
    // The reverse of Label(): with 3 windows, the second text has i = 1 and gets 3 + 1 + 1 = 5.
    const std::vector<TGraphicControl*> texts = Texts();
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == &control) return Windowed() + LONG(i) + 1;
    return 0;
  }

  // IUnknown. No IEnumVARIANT: a client then asks for the children one by one, labels included.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    // The three interfaces derive from one another, so a single pointer serves for each.
    if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDispatch)) ||
        IsEqualIID(id, __uuidof(IAccessible))) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local, since FReferences is gone once the object has deleted itself.
    const ULONG left = --FReferences;
    if (left == 0) {
      Disconnect();
      delete this;
    }
    return left;
  }

  // IDispatch: not scriptable.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!FStandard) return RPC_E_DISCONNECTED;
    return FStandard->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (!count) return E_POINTER;
    if (!FStandard) return RPC_E_DISCONNECTED;
    *count = Windowed() + LONG(Texts().size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!FStandard) return RPC_E_DISCONNECTED;
    if (Label(child)) return S_FALSE;  // a simple element of this object
    // The child windows, in their order, as the system's own objects for windows.
    if (child.vt == VT_I4 && child.lVal >= 1 && child.lVal <= Windowed()) {
      // Child ids count from 1, the vector from 0: id 1 is windows[0].
      const std::vector<HWND> windows = ChildWindows();
      // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): made only once Load().Loaded()
      return Load().AccessibleObjectFromWindow(windows[std::size_t(child.lVal - 1)],
                                               LONG(OBJID_WINDOW), __uuidof(IDispatch),
                                               reinterpret_cast<void**>(object));
    }
    // The form itself (CHILDID_SELF) and ids beyond the labels end up here.
    return FStandard->get_accChild(child, object);
  }
  // A text that labels have none of: the standard object's for the form and its windows.
  HRESULT NoTextForLabels(VARIANT child, BSTR* text,
                          HRESULT (STDMETHODCALLTYPE IAccessible::*standard)(VARIANT, BSTR*)) {
    // `standard` names the getter to forward to, so several properties share these checks. The
    // result is nulled before the other returns, so that a client that ignores the code finds no
    // stray pointer.
    if (!text) return E_POINTER;
    *text = nullptr;
    if (!FStandard) return RPC_E_DISCONNECTED;
    if (Label(child)) return S_FALSE;
    return (FStandard->*standard)(child, text);
  }
  // A label's role or state, which is always `number`; the system's own for the rest.
  HRESULT NumberForLabels(VARIANT child, VARIANT* out, LONG number,
                          HRESULT (STDMETHODCALLTYPE IAccessible::*standard)(VARIANT, VARIANT*)) {
    if (!out) return E_POINTER;
    if (!FStandard) return RPC_E_DISCONNECTED;
    if (Label(child)) {
      SetNumber(out, number);
      return S_OK;
    }
    return (FStandard->*standard)(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (!FStandard) return RPC_E_DISCONNECTED;
    // SysAllocString copies the text, so the temporary wide string may end with the statement; the
    // client frees the copy.
    if (TGraphicControl* label = Label(child)) {
      // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): made only once Load().Loaded()
      *name = Load().SysAllocString(Widen(label->AccessibleText()).c_str());
      return *name ? S_OK : E_OUTOFMEMORY;
    }
    return FStandard->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return NoTextForLabels(child, value, &IAccessible::get_accValue);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return NoTextForLabels(child, text, &IAccessible::get_accDescription);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return NumberForLabels(child, role, ROLE_SYSTEM_STATICTEXT, &IAccessible::get_accRole);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return NumberForLabels(child, state, STATE_SYSTEM_READONLY, &IAccessible::get_accState);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
    return NoTextForLabels(child, text, &IAccessible::get_accHelp);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    if (!FStandard) return RPC_E_DISCONNECTED;
    if (Label(child)) return S_FALSE;
    return FStandard->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    if (!FStandard) return RPC_E_DISCONNECTED;
    if (Label(child)) return S_FALSE;
    return FStandard->get_accKeyboardShortcut(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!FStandard) return RPC_E_DISCONNECTED;
    return FStandard->get_accFocus(focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!FStandard) return RPC_E_DISCONNECTED;
    return FStandard->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    *action = nullptr;
    if (!FStandard) return RPC_E_DISCONNECTED;
    if (Label(child)) return S_FALSE;
    return FStandard->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    if (!FStandard) return RPC_E_DISCONNECTED;
    if (Label(child)) return S_FALSE;
    return FStandard->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    if (!FStandard) return RPC_E_DISCONNECTED;
    if (TGraphicControl* label = Label(child)) {
      // Labels are placed in design pixels of the client area, while clients want screen pixels.
      // Left 10 at scale 2 is 20 in the client area; ClientToScreen then adds the window's place.
      // Sizes are only scaled.
      const int scale = ScaleOf(FDpi());
      POINT origin{label->Left() * scale, label->Top() * scale};
      ClientToScreen(FWindow, &origin);
      *left = origin.x;
      *top = origin.y;
      *width = label->Width() * scale;
      *height = label->Height() * scale;
      return S_OK;
    }
    return FStandard->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!FStandard) return RPC_E_DISCONNECTED;
    return FStandard->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    if (!FStandard) return RPC_E_DISCONNECTED;
    // The standard object goes first: a hit on a child window is its answer and stays so, since
    // the windows lie over the painted labels.
    HRESULT result = FStandard->accHitTest(x, y, hit);
    // The form itself was hit: perhaps on one of its labels.
    if (result == S_OK && hit->vt == VT_I4 && hit->lVal == CHILDID_SELF) {
      POINT point{x, y};
      ScreenToClient(FWindow, &point);
      const int scale = ScaleOf(FDpi());
      const std::vector<TGraphicControl*> texts = Texts();
      // The topmost first: later controls paint over earlier ones.
      for (std::size_t i = texts.size(); i-- > 0;) {
        const TRect bounds = texts[i]->BoundsRect();
        // Left and top belong to the label, right and bottom do not, so labels side by side never
        // share a point. Bounds 10 to 30 at scale 2 take client x 20 to 59.
        if (point.x >= bounds.Left * scale && point.x < bounds.Right * scale &&
            point.y >= bounds.Top * scale && point.y < bounds.Bottom * scale) {
          hit->lVal = Windowed() + LONG(i) + 1;
          break;
        }
      }
    }
    return result;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (!FStandard) return RPC_E_DISCONNECTED;
    if (Label(child)) return S_FALSE;
    return FStandard->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  // Asked on each use, not stored as a number, so a changed DPI counts at once. Answer() puts its
  // caller's function in place of this default.
  std::function<UINT()> FDpi = [] { return kDesignDpi; };

 private:
  std::vector<HWND> ChildWindows() const {
    std::vector<HWND> windows;
    // From the top of the z-order down, hidden windows included; restacking them therefore changes
    // their ids.
    for (HWND child = GetWindow(FWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      windows.push_back(child);
    return windows;
  }
  // 0 after Disconnect(), when FWindow may no longer be a window.
  LONG Windowed() const { return FForm ? LONG(ChildWindows().size()) : 0; }
  std::vector<TGraphicControl*> Texts() const {
    // In the order of Controls(), which accHitTest takes for the painting order. A hidden or empty
    // label has no id, and those after it move up: with 3 windows, hiding label 4 turns label 5
    // into 4.
    std::vector<TGraphicControl*> texts;
    if (!FForm) return texts;
    for (TControl* control : FForm->Controls())
      if (auto* graphic = dynamic_cast<TGraphicControl*>(control))
        if (graphic->Visible() && !graphic->AccessibleText().empty()) texts.push_back(graphic);
    return texts;
  }
  TGraphicControl* Label(const VARIANT& child) const {
    // 0 is the form itself; a child given as an object, not a number, is no label either.
    if (child.vt != VT_I4 || child.lVal <= 0) return nullptr;
    // With 3 windows, id 5 gives 5 - 3 - 1 = 1, the second text; id 2 gives -2, a window and so no
    // label.
    const LONG index = child.lVal - Windowed() - 1;
    const std::vector<TGraphicControl*> texts = Texts();
    if (index < 0 || index >= LONG(texts.size())) return nullptr;
    return texts[std::size_t(index)];
  }

  HWND FWindow;
  TForm* FForm;
  IAccessible* FStandard = nullptr;
  // The first reference is the maker's, which ~FormAccessibility gives back.
  ULONG FReferences = 1;
};

}  // namespace

FormAccessibility::~FormAccessibility() {
  if (!FObject) return;
  auto* object = static_cast<FormAccessible*>(FObject);
  object->Disconnect();  // clients may hold it longer; it answers nothing more
  // Deletes the object only if no client still holds a reference; else the last client's Release()
  // does.
  object->Release();
}

LRESULT FormAccessibility::Answer(HWND window, TForm& form, WPARAM wParam,
                                  std::function<UINT()> dpi) {
  if (!Load().Loaded()) return 0;  // the system's own answer, then
  // Made at the first request and kept for later ones, whose `dpi` then goes unused.
  if (!FObject) {
    auto* object = new FormAccessible(window, form);
    object->FDpi = std::move(dpi);
    FObject = object;
  }
  // The value must go back as the window's answer to WM_GETOBJECT, whose wParam this is.
  // References taken for the client are its own; FObject keeps the first one.
  return Load().LresultFromObject(__uuidof(IAccessible), wParam,
                                  static_cast<FormAccessible*>(FObject));
}

void FormAccessibility::TextChanged(HWND window, TGraphicControl& control) {
  if (!FObject || !window) return;
  const LONG id = static_cast<FormAccessible*>(FObject)->IdOf(control);
  // 0 would name the form itself, so a control without a shown text raises no event.
  if (id) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, id);
}

}  // namespace vcl::win32
