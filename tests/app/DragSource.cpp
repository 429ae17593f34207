// A second program for the window tests under a real X server: a small
// window titled "m2l drag source" that, when the mouse is pressed on it,
// drags its URLs (a text/uri-list) with the copy action through the X
// drag-and-drop protocol (XDND, version 5), as a file manager does, while
// the pointer is moved by someone else (xdotool). Written with Xlib alone,
// so that the window's side is tested against a source that is not Qt's.
//
//   m2l_drag_source X Y URL...
//
// Prints "copied" when the drop was taken with the copy action, "refused"
// otherwise, and ends.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long kXdndVersion = 5;

// The atoms are interned with only_if_exists False, so they are created even when no other client
// has named them yet.
struct Atoms {
  Atom aware, selection, enter, position, status, leave, drop, finished, action_copy, uri_list;
  explicit Atoms(Display* display)
      : aware(XInternAtom(display, "XdndAware", False)),
        selection(XInternAtom(display, "XdndSelection", False)),
        enter(XInternAtom(display, "XdndEnter", False)),
        position(XInternAtom(display, "XdndPosition", False)),
        status(XInternAtom(display, "XdndStatus", False)),
        leave(XInternAtom(display, "XdndLeave", False)),
        drop(XInternAtom(display, "XdndDrop", False)),
        finished(XInternAtom(display, "XdndFinished", False)),
        action_copy(XInternAtom(display, "XdndActionCopy", False)),
        uri_list(XInternAtom(display, "text/uri-list", False)) {}
};

// The source's side of one drag, driven by X events. A button press starts it, motion finds the
// target and sends enter, position and leave, and the release either ends it as refused or sends
// the drop. After a drop the loop keeps running, because the target still has to fetch the URLs
// through the selection before it sends XdndFinished.
class Source {
 public:
  Source(Display* display, Window window, std::string uri_list)
      : display_(display), window_(window), atoms_(display), uri_list_(std::move(uri_list)) {}

  // Runs until the drag has ended; the exit status.
  int Run() {
    for (;;) {
      XEvent event;
      XNextEvent(display_, &event);
      switch (event.type) {
        case ButtonPress:
          Start(event.xbutton.time);
          break;
        case MotionNotify:
          if (dragging_) Move(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time);
          break;
        case ButtonRelease:
          if (dragging_ && Release(event.xbutton.time)) return Print("refused", 1);
          break;
        case SelectionRequest:
          Answer(event.xselectionrequest);
          break;
        case ClientMessage:
          if (event.xclient.message_type == atoms_.status) {
            // Bit 0 says whether the target would take a drop now; a new status replaces the last
            // answer, and the one held at the release decides.
            accepted_ = (event.xclient.data.l[1] & 1) != 0;
          } else if (event.xclient.message_type == atoms_.finished) {
            // Success needs both bit 0, for an accepted drop, and the copy action in the next
            // field; a target that reports another action counts as refused.
            const bool copied = (event.xclient.data.l[1] & 1) != 0 &&
                                static_cast<Atom>(event.xclient.data.l[2]) == atoms_.action_copy;
            return copied ? Print("copied", 0) : Print("refused", 1);
          }
          break;
        default:
          break;
      }
    }
  }

 private:
  static int Print(const char* word, int status) {
    std::printf("%s\n", word);
    std::fflush(stdout);
    return status;
  }

  // Owning XdndSelection is what lets the target ask this window for the URLs. The grab keeps
  // motion and release events coming here once the pointer has left the window.
  void Start(Time time) {
    dragging_ = true;
    XSetSelectionOwner(display_, atoms_.selection, window_, time);
    XGrabPointer(display_, window_, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, time);
  }

  // The top-level window under the pointer when it takes drops, else None.
  Window TargetAt() const {
    Window root_return = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root_return, &child, &root_x, &root_y, &x,
                  &y, &mask);
    if (child == None || child == window_) return None;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Only the presence of XdndAware is tested: one 32-bit unit is asked for, and items is 0 when
    // the window lacks the property. The version in it is not read.
    const bool aware =
        XGetWindowProperty(display_, child, atoms_.aware, 0, 1, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        items > 0;
    if (data) XFree(data);
    return aware ? child : None;
  }

  // The first field carries the source window, so the target knows whom to answer; the flush sends
  // the message at once.
  void Send(Window to, Atom message, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(window_);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display_, to, False, NoEventMask, &event);
    XFlush(display_);
  }

  void Move(int x, int y, Time time) {
    const Window under = TargetAt();
    // Leave goes to the old target before enter goes to the new one, and accepted_ is cleared so
    // that consent already given by the old window is not carried over.
    if (under != target_) {
      if (target_ != None) Send(target_, atoms_.leave, 0, 0, 0, 0);
      target_ = under;
      accepted_ = false;
      if (target_ != None) {
        // The version sits in the top byte, 5 << 24 being 0x05000000; the low bit stays 0, meaning
        // that the types offered fit in the three fields after it, here just one.
        Send(target_, atoms_.enter, kXdndVersion << 24, static_cast<long>(atoms_.uri_list), 0, 0);
      }
    }
    if (target_ != None) {
      // The root position is packed into one field with x above the low 16 bits: x 300 and y 200
      // give 300 * 65536 + 200 = 19661000.
      Send(target_, atoms_.position, 0, (static_cast<long>(x) << 16) | y, static_cast<long>(time),
           static_cast<long>(atoms_.action_copy));
    }
  }

  // Drops on the target that took the drag; true when there is none.
  bool Release(Time time) {
    XUngrabPointer(display_, time);
    dragging_ = false;
    if (target_ == None || !accepted_) {
      if (target_ != None) Send(target_, atoms_.leave, 0, 0, 0, 0);
      return true;
    }
    Send(target_, atoms_.drop, 0, static_cast<long>(time), 0, 0);
    return false;
  }

  void Answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None tells the requestor that the conversion failed; it stays so for a target other than
    // text/uri-list.
    reply.xselection.property = None;
    if (request.target == atoms_.uri_list) {
      // Requestors of an older convention may name no property; the target atom then serves as its
      // name.
      const Atom property = request.property != None ? request.property : request.target;
      XChangeProperty(display_, request.requestor, property, atoms_.uri_list, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uri_list_.data()),
                      static_cast<int>(uri_list_.size()));
      reply.xselection.property = property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
  }

  Display* display_;
  Window window_;
  Atoms atoms_;
  std::string uri_list_;
  bool dragging_ = false;
  bool accepted_ = false;
  Window target_ = None;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s X Y URL...\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: no display\n", argv[0]);
    return 2;
  }
  std::string list;
  // In text/uri-list each line ends with CR LF, the last one too.
  for (int i = 3; i < argc; ++i) list += std::string(argv[i]) + "\r\n";
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), std::atoi(argv[1]),
                          std::atoi(argv[2]), 120, 80, 0, 0, WhitePixel(display, 0));
  XStoreName(display, window, "m2l drag source");
  XSelectInput(display, window, ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
  XMapWindow(display, window);
  XFlush(display);
  // 0 when copied and 1 when refused; 2 is returned above for bad usage or no display.
  const int status = Source(display, window, list).Run();
  XCloseDisplay(display);
  return status;
}
