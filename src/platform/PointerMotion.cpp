#include "platform/PointerMotion.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace sorvane::platform {

namespace {

xcb_connection_t *x11Connection()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

PointerMotionWatch::PointerMotionWatch(QObject *parent)
    : QObject(parent)
{
    xcb_connection_t *conn = x11Connection();
    if (!conn)
        return;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(conn, &xcb_input_id);
    if (!extension || !extension->present)
        return;
    // Raw events of the master pointer need XInput 2.1; 2.2 is what Qt itself asks for.
    std::unique_ptr<xcb_input_xi_query_version_reply_t, decltype(&std::free)> version(
        xcb_input_xi_query_version_reply(conn, xcb_input_xi_query_version(conn, 2, 2), nullptr), &std::free);
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 2))
        return;
    m_opcode = extension->major_opcode;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PointerMotionWatch::~PointerMotionWatch()
{
    disarm();
}

void PointerMotionWatch::arm()
{
    if (!available() || m_armed)
        return;
    m_armed = true;
    select(true);
}

void PointerMotionWatch::disarm()
{
    if (!m_armed)
        return;
    m_armed = false;
    select(false);
}

void PointerMotionWatch::select(bool motion)
{
    xcb_connection_t *conn = x11Connection();
    if (!conn)
        return;
    // Our own mask for the master devices: Qt's masks on the root windows are kept for
    // all devices and stay untouched.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask {};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = motion ? XCB_INPUT_XI_EVENT_MASK_RAW_MOTION : 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(conn)); it.rem; xcb_screen_next(&it))
        xcb_input_xi_select_events(conn, it.data->root, 1, &mask.head);
    // A round trip: the server has the new mask before this returns, so no motion after
    // arm() goes unreported.
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

bool PointerMotionWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_opcode == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    if (generic->extension != m_opcode || generic->event_type != XCB_INPUT_RAW_MOTION)
        return false;
    // Events already on their way when the watch was disarmed are dropped.
    if (m_armed) {
        disarm();
        Q_EMIT moved();
    }
    return true;
}

} // namespace sorvane::platform
