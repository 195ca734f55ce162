#include "platform/host/desktop/Monitors.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace qb::x11 {

struct MonitorWatch::Impl {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  bool usable = false;
  bool stale = true;
  rules::Area main;

  // RandR tells this connection of every change to the screen, its outputs
  // and their CRTCs (the primary one and the monitors included); nothing
  // else is asked for on it, so any event here means the monitors changed.
  void ReadEvents() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      stale = true;
      free(e);
    }
  }

  bool Read() {
    xcb_randr_get_monitors_reply_t* reply =
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr);
    const bool ok = reply && geometry;
    if (ok) {
      std::vector<rules::Monitor> monitors;
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
           xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        monitors.push_back({{m.x, m.y, m.width, m.height}, m.primary != 0});
      }
      main = rules::MainMonitor(monitors, {0, 0, geometry->width, geometry->height});
    }
    free(reply);
    free(geometry);
    return ok;
  }
};

MonitorWatch::MonitorWatch() : d_(std::make_unique<Impl>()) {
  d_->c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(d_->c)) return;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(d_->c, &xcb_randr_id);
  if (!ext || !ext->present) return;
  xcb_randr_query_version_reply_t* version = xcb_randr_query_version_reply(
      d_->c, xcb_randr_query_version(d_->c, 1, 5), nullptr);
  const bool monitors = version && (version->major_version > 1 || version->minor_version >= 5);
  free(version);
  if (!monitors) return;
  d_->root = xcb_setup_roots_iterator(xcb_get_setup(d_->c)).data->root;
  xcb_randr_select_input(d_->c, d_->root,
                         XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                             XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
  xcb_flush(d_->c);
  d_->usable = true;
}

MonitorWatch::~MonitorWatch() { xcb_disconnect(d_->c); }

std::optional<rules::Area> MonitorWatch::Main() {
  if (!d_->usable || xcb_connection_has_error(d_->c)) return std::nullopt;
  d_->ReadEvents();
  if (d_->stale) {
    // Events that come while reading leave it stale for the next time.
    d_->stale = false;
    if (!d_->Read()) {
      d_->stale = true;
      return std::nullopt;
    }
  }
  return d_->main;
}

}  // namespace qb::x11
