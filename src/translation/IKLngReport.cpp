/*
 * Defines the virtual destructor out of line, in one translation unit.
 */
#include "translation/IKLngReport.h"

IKLngReport::~IKLngReport() = default;
