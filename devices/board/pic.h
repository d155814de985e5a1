// The pair of 8259 interrupt controllers: mask registers at 21h and A1h, end
// of interrupt (20h) at 20h and A0h. IRQ 0-7 belong to the first controller
// (vectors 08h-0Fh), IRQ 8-15 to the second (vectors 70h-77h). A device's
// IRQ is delivered only while it is unmasked and not in service; delivering
// puts it in service until the handler writes the end of interrupt.
#pragma once

#include <cstdint>

// Claims the controller ports; the power-on masks are written the first
// time a machine block sees them (every IRQ masked but the timer, the
// keyboard and the cascade), so a shared machine keeps what a program set.
void PicAttach();
void PicDetach();

// Whether `irq` may be delivered now, and its delivery (in service).
bool PicIrqDeliverable(uint8_t irq);
void PicIrqServe(uint8_t irq);
// The program's vector of an IRQ.
uint8_t PicVector(uint8_t irq);
