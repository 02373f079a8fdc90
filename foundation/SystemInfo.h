#pragma once
// Whether a screen reader runs: some controls then behave more plainly.
bool IsScreenReaderActive();
