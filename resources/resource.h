/*
 * Gives the main window's icon resource its numeric identifier.
 */
#pragma once
#define IDI_MAINICON 101
