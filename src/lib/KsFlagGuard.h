// A flag set for as long as a guard lives and put back as it was when the guard goes, also when what it
// guards throws: how one view follows another without following its own echo.
#pragma once

class TFlagGuard {
public:
    explicit TFlagGuard(bool& flag) : FFlag(flag), FWas(flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = FWas; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
    bool FWas;
};
