#include "core/KZRegistration.h"

#include "core/KZObject.h"

// A class that an earlier registration already needed (as a base, a property type or an event
// type) is registered once; its line here then does nothing. Add new subsystems' classes at
// their place in the order below.
void registerEngineClasses() {
    // The built-in types first, so they are found by name from the start.
    typeOf<void>();
    typeOf<bool>();
    typeOf<int>();
    typeOf<float>();
    typeOf<std::string>();

    // Engine value types and the object base.
    KZObject::classType();
}
