#pragma once

namespace QVL::WindowSystem
{

/** Sends what the editor has drawn to the display server now. On X11 the
    framework leaves its last drawing in the client's output buffer, where it
    waits until the next event from the server (a pointer movement, say) or
    a drawing large enough to fill the buffer: a switch clicked with the meter
    at rest would keep showing its old position. Elsewhere it does nothing. */
void flushDrawing();

} // namespace QVL::WindowSystem
