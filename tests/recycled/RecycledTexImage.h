#pragma once
// This test program's glTexImage2D stands in front of the driver's for the module as well (the
// program exports it): while switched on, a texture allocated without data is filled with what
// a driver that recycles memory may leave there, instead of the zeros this renderer gives.
namespace recycled {

void FillNewTexturesWithLeftovers(bool on);

} // namespace recycled
