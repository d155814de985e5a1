// The front end's shared run-time state; start-up sets its initial values.
#include "config/front_end_state.h"

FrontEndStateRecord FrontEndState;

void FrontEndStateReset() { FrontEndState = FrontEndStateRecord(); }
