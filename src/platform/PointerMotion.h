#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace sorvane::platform {

// Tells once that the mouse pointer moved anywhere on the screen, so a window that
// follows the pointer (edge docking) can stop asking the X server for the pointer's
// place while it stands still.
//
// Uses XInput 2 raw motion events on the X root windows, on Qt's xcb platform only;
// elsewhere available() is false and moved() never fires (the owner then keeps
// polling). Needs a QGuiApplication and must be used on its thread: the events arrive
// through Qt's native event filter and are consumed there.
class PointerMotionWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit PointerMotionWatch(QObject *parent = nullptr);
    ~PointerMotionWatch() override; // disarms

    // True when the X server delivers raw motion events (XInput 2.2 or newer).
    bool available() const { return m_opcode != 0; }
    // Arms the watch: the next pointer motion emits moved() once and disarms it. While
    // disarmed the X server sends nothing, so a moving pointer costs nothing. When this
    // returns, every motion after the call is reported.
    void arm();
    void disarm();
    bool armed() const { return m_armed; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void moved();

private:
    void select(bool motion);

    quint8 m_opcode = 0; // the XInput extension's major opcode, 0 when not available
    bool m_armed = false;
};

} // namespace sorvane::platform
