#pragma once

// The processing window of the bulk-entry windows' "Elabora cedolino" buttons: it is never shown, and its one
// operation returns at once.

class KovFrmElaborazione {
public:
    static void Init() {}
};
