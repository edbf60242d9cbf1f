/*
 * Only gives the property-notifying base its parent.
 */
#include "controls/ControlloQuorid.h"

ControlloQuorid::ControlloQuorid(QWidget* parent) : QWidget(parent) {}
