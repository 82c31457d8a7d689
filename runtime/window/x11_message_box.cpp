/*
 * Shows a modal message box on its own X connection and returns the answer chosen by button, key
 * or window close. MessageDialog's constructor creates a window, GC and font, then lays out
 * wrapped text and one or two buttons, each button a child window. run then reads events until
 * result_ becomes nonzero. The RAII wrappers free the X objects before x11_message_box closes the
 * connection. When no connection or font is available, -1 is returned, and message_box_or_stderr
 * falls back to standard error.
 */
#include "runtime/window/x11_message_box.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <memory>
#include <vector>

#include "runtime/platform/host_platform.h"
#include "runtime/platform/platform.h"

// Xlib's headers define macros such as None, True and Status; they come last.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace quendrel {
namespace {

constexpr int kMargin = 16;
constexpr int kLineGap = 2;
constexpr int kButtonGap = 16;
constexpr int kButtonPadX = 14;
constexpr int kButtonPadY = 6;
constexpr int kButtonMinWidth = 80;
constexpr int kMinTextWidth = 200;
constexpr int kTabColumns = 8;

// "fixed" is built into every X server; the others are the usual aliases of the
// same family in case a server's font path lacks the alias.
constexpr std::array<const char*, 3> kFontNames = {"fixed", "6x13", "9x15"};

// These are indices into atoms_, so the enumerators must stay in the same order as kAtomNames,
// whose size kAtomCount also sets.
enum AtomIndex : size_t {
    kWmProtocols,
    kWmDeleteWindow,
    kNetWmName,
    kUtf8String,
    kNetWmWindowType,
    kNetWmWindowTypeDialog,
    kNetWmState,
    kNetWmStateAbove,
    kAtomCount,
};
constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "WM_PROTOCOLS",        "WM_DELETE_WINDOW",           "_NET_WM_NAME",  "UTF8_STRING",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE",
};

// Lets unique_ptr close the connection; unique_ptr calls it only for a non-null pointer.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

// Destroys the window together with the owning object, so the display must outlive it.
class OwnedWindow {
public:
    OwnedWindow(Display* display, Window window) : display_(display), window_(window) {}
    ~OwnedWindow() { XDestroyWindow(display_, window_); }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    Window get() const { return window_; }

private:
    Display* display_;
    Window window_;
};

class OwnedGc {
public:
    OwnedGc(Display* display, Drawable drawable)
        : display_(display), gc_(XCreateGC(display, drawable, 0, nullptr)) {}
    ~OwnedGc() { XFreeGC(display_, gc_); }
    OwnedGc(const OwnedGc&) = delete;
    OwnedGc& operator=(const OwnedGc&) = delete;
    GC get() const { return gc_; }

private:
    Display* display_;
    GC gc_;
};

// Either a loaded font or, failing every name, the metrics of the GC's
// default font (which must then not be unloaded).
class OwnedFont {
public:
    // The first name that loads becomes the GC's font, so drawing and measuring use the same
    // metrics.
    OwnedFont(Display* display, GC gc) : display_(display) {
        for (const char* name : kFontNames) {
            font_ = XLoadQueryFont(display, name);
            if (font_) {
                loaded_ = true;
                XSetFont(display, gc, font_->fid);
                return;
            }
        }
        // When no name loads, the GC's default font is queried instead; a null result leaves
        // usable() false.
        font_ = XQueryFont(display, XGContextFromGC(gc));
    }
    ~OwnedFont() {
        if (!font_) return;
        // A loaded font is freed along with its server resource; queried info is freed on the
        // client side only, leaving the GC's font in place.
        if (loaded_)
            XFreeFont(display_, font_);
        else
            XFreeFontInfo(nullptr, font_, 1);
    }
    OwnedFont(const OwnedFont&) = delete;
    OwnedFont& operator=(const OwnedFont&) = delete;
    const XFontStruct* get() const { return font_; }

private:
    Display* display_;
    XFontStruct* font_ = nullptr;
    bool loaded_ = false;
};

int text_width(const XFontStruct* font, const std::string& text) {
    // XTextWidth takes a non-const pointer even though it only reads the font.
    return XTextWidth(const_cast<XFontStruct*>(font), text.data(), static_cast<int>(text.size()));
}

std::string expand_tabs(const std::string& line) {
    std::string out;
    for (char c : line) {
        // Tabs advance to the next multiple of kTabColumns, counted in bytes already written: for
        // ab, tab, c, two bytes are already out, so six spaces are appended and c lands at column
        // 8.
        if (c == '\t')
            out.append(kTabColumns - out.size() % kTabColumns, ' ');
        else
            out.push_back(c);
    }
    return out;
}

// Greedy word wrap so that a long message still fits on the screen; a word
// wider than the limit is broken between characters.
void wrap_line(const XFontStruct* font, const std::string& line, int max_width,
               std::vector<std::string>& out) {
    size_t start = 0;
    while (true) {
        int width = 0;
        size_t fit = start;
        // Measures one byte at a time. The first byte of a row is always taken even when it alone
        // is too wide, so every pass advances.
        while (fit < line.size()) {
            int w = XTextWidth(const_cast<XFontStruct*>(font), &line[fit], 1);
            if (width + w > max_width && fit > start) break;
            width += w;
            ++fit;
        }
        // The rest fits. An empty line also ends here and yields one empty row, so blank lines
        // keep their height.
        if (fit >= line.size()) {
            out.push_back(line.substr(start));
            return;
        }
        size_t cut = fit;
        // The scan stopped inside a word, so it backs up to the last space after start. Example
        // with 48 pixels for glyphs 6 pixels wide: in "hello world" fit stops at index 8, the
        // space at 5 becomes the cut, "hello" is emitted and the next row starts at "world".
        if (line[fit] != ' ') {
            size_t space = line.rfind(' ', fit - 1);
            if (space != std::string::npos && space > start) cut = space;
        }
        // Spaces at the cut are trimmed from this row's end and skipped at the next row's start; a
        // line ending in spaces stops here without an empty trailing row.
        size_t end = cut;
        while (end > start && line[end - 1] == ' ') --end;
        out.push_back(line.substr(start, end - start));
        start = cut;
        while (start < line.size() && line[start] == ' ') ++start;
        if (start >= line.size()) return;
    }
}

std::vector<std::string> layout_lines(const XFontStruct* font, const std::string& text,
                                      int max_width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        // Splits on newlines. A trailing newline gives a last empty row, and a line ending in a
        // carriage return loses it.
        size_t end = text.find('\n', start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        wrap_line(font, expand_tabs(line), max_width, lines);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Our strings are single bytes; WM_NAME takes them as Latin-1, _NET_WM_NAME
// wants the same text in UTF-8.
std::string latin1_to_utf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Each byte above 0x7F becomes two UTF-8 bytes: 0xE9 gives 0xC3 0xA9, since 0xE9 >> 6 is 3
        // and 0xE9 & 0x3F is 0x29.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Label and result are fixed at construction; window and size are filled in by create_window.
struct Button {
    const char* label;
    int result;
    Window window = 0;
    int width = 0;
    int height = 0;
};

// A single box on one connection: construct it, check usable, then call run once. The X objects
// live until the dialog is destroyed.
class MessageDialog {
public:
    MessageDialog(Display* display, const std::string& text, const std::string& caption,
                  uint32_t style);
    // Null when no usable font could be found.
    bool usable() const { return font_.get() != nullptr; }
    int run();

private:
    void create_window(const std::string& text, const std::string& caption, uint32_t style);
    void set_properties(Window window, const std::string& caption, uint32_t style, int x, int y,
                        int width, int height);
    void handle_key(XKeyEvent& event);
    void take_focus_if_unowned();
    void draw_text();
    void draw_button(const Button& button, bool is_default, bool pressed);
    int button_at(Window window) const;

    Display* display_;
    int screen_;
    std::array<Atom, kAtomCount> atoms_{};
    bool yes_no_;
    unsigned long black_, white_;
    OwnedWindow window_;
    OwnedGc gc_;
    OwnedFont font_;
    std::vector<std::string> lines_;
    std::vector<Button> buttons_;
    int line_height_ = 0;
    int pressed_ = -1;  // button the mouse went down on
    // Whether the pointer is over the pressed button, which is drawn inverted only then.
    bool pressed_inside_ = false;
    // take_focus_if_unowned acts on the first main-window exposure only.
    bool focus_checked_ = false;
    std::bitset<256> held_keys_;  // down before the box appeared
    // Stays zero while no answer is chosen; run returns the first nonzero value.
    int result_ = 0;
};

// Members are initialised in declaration order, and this list relies on it: screen_ comes before
// the pixels, the pixels before the window, the window before the GC and the GC before the font.
// The window starts at 1x1 and create_window sizes it.
MessageDialog::MessageDialog(Display* display, const std::string& text, const std::string& caption,
                             uint32_t style)
    : display_(display),
      screen_(DefaultScreen(display)),
      yes_no_((style & 0xF) == kBoxYesNo),
      black_(BlackPixel(display, screen_)),
      white_(WhitePixel(display, screen_)),
      window_(display, XCreateSimpleWindow(display, RootWindow(display, screen_), 0, 0, 1, 1, 0,
                                           black_, white_)),
      gc_(display, window_.get()),
      font_(display, gc_.get()) {
    // All atoms in one round trip; False creates any atom the server lacks.
    XInternAtoms(display_, const_cast<char**>(kAtomNames.data()), kAtomCount, False, atoms_.data());
    // The low four bits of style pick the button set; any value other than kBoxYesNo gets a single
    // OK.
    if (yes_no_)
        buttons_ = {{"Yes", kBoxResultYes}, {"No", kBoxResultNo}};
    else
        buttons_ = {{"OK", kBoxResultOk}};
    // Without a font the window is never laid out or mapped, and it is destroyed with the dialog.
    if (usable()) create_window(text, caption, style);
}

void MessageDialog::create_window(const std::string& text, const std::string& caption,
                                  uint32_t style) {
    const XFontStruct* font = font_.get();
    const int screen_width = DisplayWidth(display_, screen_);
    const int screen_height = DisplayHeight(display_, screen_);
    // Text may use three quarters of the screen less the margins, but never less than
    // kMinTextWidth: on a 1920-pixel screen that is 1440 - 32 = 1408.
    const int max_text_width = std::max(kMinTextWidth, screen_width * 3 / 4 - 2 * kMargin);

    lines_ = layout_lines(font, text, max_text_width);
    line_height_ = font->ascent + font->descent + kLineGap;
    int content_width = kMinTextWidth;
    for (const std::string& line : lines_)
        content_width = std::max(content_width, text_width(font, line));

    int button_width = kButtonMinWidth;
    for (const Button& button : buttons_)
        button_width = std::max(button_width, text_width(font, button.label) + 2 * kButtonPadX);
    const int button_height = font->ascent + font->descent + 2 * kButtonPadY;
    // All buttons share the widest width, so two 80-pixel buttons make a row of 2 * 96 - 16 = 176.
    const int row_width =
        static_cast<int>(buttons_.size()) * (button_width + kButtonGap) - kButtonGap;
    content_width = std::max(content_width, row_width);

    const int width = content_width + 2 * kMargin;
    const int text_height = static_cast<int>(lines_.size()) * line_height_;
    // Three margins stack vertically: above the text, between the text and the buttons, and below
    // the buttons.
    const int height = kMargin + text_height + kMargin + button_height + kMargin;
    // The box is centred on the screen, but clamped to the top left when it is larger than the
    // screen.
    const int x = std::max(0, (screen_width - width) / 2);
    const int y = std::max(0, (screen_height - height) / 2);

    const Window window = window_.get();
    XMoveResizeWindow(display_, window, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    // Properties are set before mapping, so the window manager sees them when it first looks at
    // the window.
    set_properties(window, caption, style, x, y, width, height);
    XSelectInput(display_, window,
                 ExposureMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask);

    // The button row is centred across the window and sits one margin above the bottom edge.
    int button_x = (width - row_width) / 2;
    const int button_y = height - kMargin - button_height;
    for (Button& button : buttons_) {
        button.width = button_width;
        button.height = button_height;
        button.window = XCreateSimpleWindow(
            display_, window, button_x, button_y, static_cast<unsigned>(button_width),
            static_cast<unsigned>(button_height), 0, black_, white_);
        // Named so that tools (and our tests) can find each button.
        XStoreName(display_, button.window, button.label);
        // Buttons take pointer events; keys are selected only on the main window.
        XSelectInput(
            display_, button.window,
            ExposureMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask);
        button_x += button_width + kButtonGap;
    }

    // A key still held from the main window must not answer the box when
    // it repeats or is let go; such keys count only after their release.
    char keymap[32];
    XQueryKeymap(display_, keymap);
    for (int code = 0; code < 256; ++code)
        held_keys_[static_cast<size_t>(code)] = (keymap[code / 8] >> (code % 8)) & 1;
    // With detectable auto-repeat, a held key sends repeated presses without releases, so the
    // release that clears its held bit comes only when the key is really let go.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);

    // Children are mapped first, so the buttons appear together with the window.
    XMapSubwindows(display_, window);
    XMapRaised(display_, window);
}

void MessageDialog::set_properties(Window window, const std::string& caption, uint32_t style, int x,
                                   int y, int width, int height) {
    XStoreName(display_, window, caption.c_str());
    XSetIconName(display_, window, caption.c_str());
    const std::string utf8_caption = latin1_to_utf8(caption);
    XChangeProperty(display_, window, atoms_[kNetWmName], atoms_[kUtf8String], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8_caption.data()),
                    static_cast<int>(utf8_caption.size()));

    XSizeHints* size = XAllocSizeHints();
    if (size) {
        // Equal minimum and maximum sizes ask the window manager for a box that cannot be resized.
        size->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
        size->x = x;
        size->y = y;
        size->width = size->min_width = size->max_width = width;
        size->height = size->min_height = size->max_height = height;
        XSetWMNormalHints(display_, window, size);
        XFree(size);
    }
    XWMHints* hints = XAllocWMHints();
    if (hints) {
        // Asks for keyboard input, so a window manager that gives focus will send keys to the box.
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(display_, window, hints);
        XFree(hints);
    }
    XClassHint* class_hint = XAllocClassHint();
    if (class_hint) {
        class_hint->res_name = const_cast<char*>("message_box");
        class_hint->res_class = const_cast<char*>("Quendrel");
        XSetClassHint(display_, window, class_hint);
        XFree(class_hint);
    }

    Atom delete_window = atoms_[kWmDeleteWindow];
    // Closing the box then arrives as a ClientMessage, which run treats like Escape.
    XSetWMProtocols(display_, window, &delete_window, 1);
    Atom dialog_type = atoms_[kNetWmWindowTypeDialog];
    XChangeProperty(display_, window, atoms_[kNetWmWindowType], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog_type), 1);
    if (style & kBoxSystemModal) {
        // Set before mapping, the window manager reads it as the initial state.
        Atom above = atoms_[kNetWmStateAbove];
        XChangeProperty(display_, window, atoms_[kNetWmState], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&above), 1);
    }
}

int MessageDialog::run() {
    // Blocks in XNextEvent. Any handler below may set result_, which ends the loop after that
    // event.
    while (result_ == 0) {
        XEvent event;
        XNextEvent(display_, &event);
        switch (event.type) {
            case Expose:
                // Only the last Expose of a series redraws, and then it redraws the whole window
                // or button, so one redraw covers every damaged rectangle.
                if (event.xexpose.count != 0) break;
                if (event.xexpose.window == window_.get()) {
                    take_focus_if_unowned();
                    draw_text();
                } else if (int index = button_at(event.xexpose.window); index >= 0) {
                    // Button 0 is the default answer and gets the heavy frame; it is drawn
                    // inverted only while a press started on it and the pointer is still inside.
                    draw_button(buttons_[static_cast<size_t>(index)], index == 0,
                                index == pressed_ && pressed_inside_);
                }
                break;
            case KeyPress:
            case KeyRelease: handle_key(event.xkey); break;
            case ButtonPress:
                // Only the left button counts, and only when no other press is in progress; a
                // press outside every button records -1.
                if (event.xbutton.button == Button1 && pressed_ < 0) {
                    pressed_ = button_at(event.xbutton.window);
                    pressed_inside_ = pressed_ >= 0;
                    if (pressed_ >= 0)
                        draw_button(buttons_[static_cast<size_t>(pressed_)], pressed_ == 0, true);
                }
                break;
            case ButtonRelease:
                if (event.xbutton.button == Button1 && pressed_ >= 0) {
                    const Button& button = buttons_[static_cast<size_t>(pressed_)];
                    const XButtonEvent& b = event.xbutton;
                    // The implicit grab sends the release to the pressed button,
                    // with coordinates relative to it.
                    const bool inside = b.window == button.window && b.x >= 0 && b.y >= 0 &&
                                        b.x < button.width && b.y < button.height;
                    // Releasing outside the pressed button cancels without an answer. Either way
                    // the button is redrawn raised and the press is forgotten.
                    if (inside) result_ = button.result;
                    draw_button(button, pressed_ == 0, false);
                    pressed_ = -1;
                    pressed_inside_ = false;
                }
                break;
            case EnterNotify:
            case LeaveNotify:
                // While a press is held, leaving the button un-inverts it and re-entering inverts
                // it again, showing whether a release would count.
                if (pressed_ >= 0 &&
                    event.xcrossing.window == buttons_[static_cast<size_t>(pressed_)].window) {
                    pressed_inside_ = event.type == EnterNotify;
                    draw_button(buttons_[static_cast<size_t>(pressed_)], pressed_ == 0,
                                pressed_inside_);
                }
                break;
            case ClientMessage:
                // The window manager's close request gives the same answer as Escape: No for a
                // yes/no box, otherwise OK.
                if (event.xclient.message_type == atoms_[kWmProtocols] &&
                    event.xclient.format == 32 &&
                    static_cast<Atom>(event.xclient.data.l[0]) == atoms_[kWmDeleteWindow])
                    result_ = yes_no_ ? kBoxResultNo : kBoxResultOk;
                break;
            // Keeps Xlib's keycode-to-keysym table current, so XLookupString follows a changed
            // keyboard mapping.
            case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
            default: break;
        }
    }
    return result_;
}

void MessageDialog::handle_key(XKeyEvent& event) {
    // X keycodes fit in a byte, so the low byte indexes the 256-bit held set.
    const size_t code = event.keycode & 0xFF;
    // A release clears the held bit, so the key's next press counts.
    if (event.type == KeyRelease) {
        held_keys_[code] = false;
        return;
    }
    if (held_keys_[code]) return;
    KeySym keysym = NoSymbol;
    char chars[8];
    // XLookupString applies the modifier state to the keysym, hence both letter cases below.
    XLookupString(&event, chars, sizeof chars, &keysym, nullptr);
    switch (keysym) {
        case XK_Return:
        // Enter picks the first button, Yes or OK.
        case XK_KP_Enter: result_ = buttons_[0].result; break;
        case XK_Escape: result_ = yes_no_ ? kBoxResultNo : kBoxResultOk; break;
        case XK_y:
        case XK_Y:
            if (yes_no_) result_ = kBoxResultYes;
            break;
        case XK_n:
        case XK_N:
            if (yes_no_) result_ = kBoxResultNo;
            break;
        default: break;
    }
}

// With no window manager the server's focus follows the pointer, and the box
// would not hear its keys unless the pointer happened to be over it. A window
// manager that gives focus to windows is left to do so itself.
void MessageDialog::take_focus_if_unowned() {
    // Runs once only; later exposures leave focus alone.
    if (focus_checked_) return;
    focus_checked_ = true;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // Focus already on a particular window is left as it is; only PointerRoot or None lead on.
    if (focus != PointerRoot && focus != None) return;
    XWindowAttributes attributes;
    // Setting focus on a window that is not viewable is a protocol error.
    if (XGetWindowAttributes(display_, window_.get(), &attributes) &&
        attributes.map_state == IsViewable)
        XSetInputFocus(display_, window_.get(), RevertToPointerRoot, CurrentTime);
}

void MessageDialog::draw_text() {
    const XFontStruct* font = font_.get();
    XSetForeground(display_, gc_.get(), black_);
    // The first baseline sits one ascent below the top margin, and each later line is line_height_
    // lower.
    int y = kMargin + font->ascent;
    for (const std::string& line : lines_) {
        XDrawString(display_, window_.get(), gc_.get(), kMargin, y, line.data(),
                    static_cast<int>(line.size()));
        y += line_height_;
    }
}

void MessageDialog::draw_button(const Button& button, bool is_default, bool pressed) {
    const XFontStruct* font = font_.get();
    GC gc = gc_.get();
    const unsigned w = static_cast<unsigned>(button.width),
                   h = static_cast<unsigned>(button.height);
    // A pressed button is drawn inverted: black fill with a white label.
    XSetForeground(display_, gc, pressed ? black_ : white_);
    XFillRectangle(display_, button.window, gc, 0, 0, w, h);
    XSetForeground(display_, gc, black_);
    // The default answer gets a heavier frame.
    const int frame = is_default ? 3 : 1;
    // Each frame ring is inset by one pixel on every side, so a default button's three rings fill
    // its outermost three pixels.
    for (int i = 0; i < frame; ++i)
        XDrawRectangle(display_, button.window, gc, i, i, w - 1 - 2 * static_cast<unsigned>(i),
                       h - 1 - 2 * static_cast<unsigned>(i));
    const int label_length = static_cast<int>(std::char_traits<char>::length(button.label));
    const int label_x = (button.width - text_width(font, button.label)) / 2;
    // This centres the text box vertically: with ascent 10, descent 3 and height 25, the baseline
    // is (25 - 13) / 2 + 10 = 16.
    const int label_y = (button.height - font->ascent - font->descent) / 2 + font->ascent;
    XSetForeground(display_, gc, pressed ? white_ : black_);
    XDrawString(display_, button.window, gc, label_x, label_y, button.label, label_length);
}

// Maps an event window to its button index, or -1 for the main window or any other window.
int MessageDialog::button_at(Window window) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].window == window) return static_cast<int>(i);
    return -1;
}

}  // namespace

int x11_message_box(const std::string& text, const std::string& caption, uint32_t style) {
    // Each box opens its own connection. Because it is declared first, it is closed after the
    // dialog has freed its window, GC and font.
    DisplayConnection display(XOpenDisplay(nullptr));
    if (!display) return -1;
    MessageDialog dialog(display.get(), text, caption, style);
    // A result of -1 means no box could be shown: there was no display or no usable font.
    if (!dialog.usable()) return -1;
    return dialog.run();
}

int message_box_or_stderr(const std::string& text, const std::string& caption, uint32_t style) {
    const int result = x11_message_box(text, caption, style);
    // Only a negative result, meaning no box appeared, falls back to standard error.
    return result >= 0 ? result : message_box_on_stderr(text, caption, style);
}

}  // namespace quendrel
