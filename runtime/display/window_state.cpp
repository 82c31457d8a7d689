/*
 * Holds the window settings that the program thread sets and the main thread applies. The
 * program-thread setters return at once while an error is pending, raise IllegalFunctionCall for
 * out-of-range arguments, store into atomics and ring the bell. The main thread calls reshape when
 * the window system reports a size and apply_window_policy before each redraw. That method first
 * fits the window to the frame, at the scale or at the frame's aspect, and then turns a pending
 * full-screen request into the state in force. A request of −1 means none is pending, and a state
 * of 0 means windowed.
 */
#include "runtime/display/window_state.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace quendrel {

void WindowState::set_window_title(std::string_view text) {
    // The nothrow allocation turns a failed allocation into an OutOfMemory runtime error instead
    // of an exception; the old pending title is then left as it was.
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (!copy) {
        errors_.raise_error(ErrorCode::OutOfMemory);
        return;
    }
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    // The main thread takes the newest copy; one it never took is freed here.
    delete[] pending_title_.exchange(copy);
    bell.ring();
}

void WindowState::set_resize_mode(bool on, int32_t stretch) {
    // A pending error makes the statement do nothing, the same as in the other program-thread
    // setters.
    if (errors_.pending()) return;
    // Only stretch values 0 to 2 are accepted; any nonzero value makes apply_window_policy keep
    // the frame's aspect when the user drags the window.
    if (stretch < 0 || stretch > 2) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    stretch_mode.store(stretch);
    // Resizing on means the window is no longer locked to the frame's size, so `on` stores 0.
    window_locked_to_frame.store(on ? 0 : 1);
}

int32_t WindowState::resize_happened() {
    // The exchange clears the flag whether or not the answer is −1, so each reshape is reported at
    // most once, and only while the window is not locked to the frame.
    bool happened = user_resized.exchange(0) != 0;
    return happened && !window_locked_to_frame.load() ? -1 : 0;
}

void WindowState::request(int32_t m) {
    // A mode equal to the one in force leaves full_screen_request as it is; the forced frame makes
    // the main thread redraw, and apply_window_policy runs before that redraw.
    if (m != full_screen_state.load()) full_screen_request.store(m);
    display_.force_new_frame.store(1);
    bell.ring();
}

void WindowState::request_full_screen(int32_t mode, bool smooth) {
    if (errors_.pending()) return;
    // Maps the statement's mode 0 to 3 onto the request values 1, 0, 1 and 2; for example mode 2
    // asks for the same state as mode 0.
    static constexpr int32_t kRequestFor[] = {1, 0, 1, 2};
    if (mode < 0 || mode > 3) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    full_screen_smooth.store(smooth ? 1 : 0);
    request(kRequestFor[mode]);
}

int32_t WindowState::full_screen_mode() const {
    int32_t pending = full_screen_request.load();
    // A pending request is reported in place of the state, so a mode asked for reads back at once,
    // before the main thread applies it.
    return pending != -1 ? pending : full_screen_state.load();
}

// Each step moves one place along the cycle 0 → 1 → 1 smooth → 2 → 2 smooth → 0. The smooth flag
// stays set on the last move back to 0, and the next step clears it while going to 1.
void WindowState::step_full_screen() {
    int32_t m = full_screen_mode();
    bool smooth = full_screen_smooth.load();
    if (m == 2 && smooth) {
        m = 0;
    } else if (!smooth && m != 0) {
        full_screen_smooth.store(1);
    } else {
        ++m;
        full_screen_smooth.store(0);
    }
    request(m);
}

void WindowState::set_refresh_rate(double rate) {
    if (errors_.pending()) return;
    // Written as a negated comparison so that NaN is rejected too; rates above 200 are stored as
    // 200.
    if (!(rate >= 1)) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    refresh_rate_.store(rate > 200 ? 200 : rate);
    bell.ring();
}

// The previous size is kept so that apply_window_policy can tell which side the user dragged; a
// reshape also counts as the answer to a pending size request.
void WindowState::reshape(int width, int height) {
    previous_window_width = window_width;
    previous_window_height = window_height;
    window_width = width;
    window_height = height;
    user_resized.store(1);
    reshape_pending = false;
    force_redraw = true;
    resize_width.store(width);
    resize_height.store(height);
}

void WindowState::set_window_scale(int32_t k) {
    // Clamps k to 1 through 64, and sets both the present and the previous size, so the policy
    // sees no side as dragged.
    window_scale_ = k < 1 ? 1 : k > 64 ? 64 : k;
    window_width = previous_window_width = last_frame_width * window_scale_;
    window_height = previous_window_height = last_frame_height * window_scale_;
}

void WindowState::ask_for_size(WindowHost& host, int32_t width, int32_t height) {
    // Skipping a repeat stops a window manager that keeps some other size from being asked again
    // on every redraw.
    if (width == asked_width && height == asked_height && window_width == asked_at_width &&
        window_height == asked_at_height)
        return;
    asked_width = width;
    asked_height = height;
    asked_at_width = window_width;
    asked_at_height = window_height;
    // The time of the ask lets apply_window_policy stop waiting for an answer after
    // kReshapeAnswerMs; the unsigned subtraction there stays correct when the clock wraps.
    asked_ms = host.now_ms();
    reshape_pending = true;
    host.reshape_window(width, height);
    host.post_redisplay();
}

void WindowState::apply_window_policy(WindowHost& host, int32_t fw, int32_t fh) {
    // A frame with no pixels is ignored, which also keeps fh out of the divisions below.
    if (fw <= 0 || fh <= 0) return;
    // The frame's size in window pixels.
    const int32_t kw = fw * window_scale_, kh = fh * window_scale_;
    if (reshape_pending && asked_width != 0 && host.now_ms() - asked_ms >= kReshapeAnswerMs)
        reshape_pending = false;
    // The window's size is managed only while windowed with no full-screen request pending.
    if (full_screen_state.load() == 0 && full_screen_request.load() == -1) {
        const bool frame_changed = fw != last_frame_width || fh != last_frame_height;
        frame_aspect = float(fw) / float(fh);
        last_frame_width = fw;
        last_frame_height = fh;
        const float window_aspect = float(window_width) / float(window_height);
        // A window whose aspect is the one set by the last reshape here, or already the frame's
        // aspect, is not reshaped again.
        if (stretch_mode.load() != 0 && window_aspect != applied_aspect &&
            window_aspect != frame_aspect) {
            // Keep the side the user did not drag, or the one that moved less.
            int32_t nw = window_width, nh = window_height;
            const bool width_kept = previous_window_width == window_width;
            const bool height_kept = previous_window_height == window_height;
            // When both sides are unchanged, the height test below wins and derives the height
            // from the width. For example, with a 1.6 frame and a window at 800 x 600 whose width
            // was kept, the new size is 960 x 600.
            if (width_kept) {
                nh = window_height;
                nw = int32_t(float(nh) * frame_aspect);
            }
            if (height_kept) {
                nw = window_width;
                nh = int32_t(float(nw) / frame_aspect);
            }
            if (!width_kept && !height_kept) {
                // When both sides moved and the height moved less, the width is kept and the
                // height derived; otherwise, ties included, the height is kept. For example, 640 x
                // 400 dragged to 900 x 420 keeps 900 and gives a height of 562.
                if (std::abs(window_height - previous_window_height) <
                    std::abs(window_width - previous_window_width)) {
                    nw = window_width;
                    nh = int32_t(float(nw) / frame_aspect);
                } else {
                    nh = window_height;
                    nw = int32_t(float(nh) * frame_aspect);
                }
            }
            if (nw < 1) nw = 1;
            if (nh < 1) nh = 1;
            // Remembering the aspect this reshape sets stops the next redraw from treating it as a
            // user drag.
            applied_aspect = float(nw) / float(nh);
            reshape_pending = true;
            host.reshape_window(nw, nh);
            host.post_redisplay();
        } else if (window_width == kw && window_height == kh) {
            asked_width = asked_height = 0;
        } else if (window_locked_to_frame.load() || frame_changed) {
            ask_for_size(host, kw, kh);
        }
    }
    int32_t requested = full_screen_request.load();
    // A full-screen change waits until no size request is outstanding, or until that request has
    // timed out above.
    if (!reshape_pending && requested != -1) {
        if (requested == 0) {
            if (full_screen_state.load() != 0) {
                // Leaving full screen clears the memory of the last ask, so that ask_for_size does
                // not skip the return to the frame's size.
                asked_width = asked_height = 0;
                ask_for_size(host, kw, kh);
            }
            full_screen_state.store(0);
        } else {
            // host.full_screen is called only when moving from the windowed state; changing
            // between the nonzero states only stores the new value.
            if (full_screen_state.load() == 0) host.full_screen();
            full_screen_state.store(requested);
        }
        // A request made meanwhile stays for the next redraw.
        full_screen_request.compare_exchange_strong(requested, -1);
    }
}

}  // namespace quendrel
