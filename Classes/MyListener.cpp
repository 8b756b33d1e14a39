/*
 * Forwards contacts mid-step, while Box2D forbids creating or destroying bodies.
 */
#include "MyListener.h"

#include "Haikei.h"

void MyListener::BeginContact(b2Contact* contact) { haikei->beginContact(contact); }
