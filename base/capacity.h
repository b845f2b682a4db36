#ifndef VANDREL_BASE_CAPACITY_H
#define VANDREL_BASE_CAPACITY_H

// How much the program takes on at once, where several parts must agree.

// The most profiles a settings file lists (the window's selector, "profiles",
// a release): a mistyped count cannot make millions of empty ones.
constexpr int MaxListedProfiles = 1000;

#endif
