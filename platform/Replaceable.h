#pragma once
// A process-wide service that a test replaces with a double: the dialogs,
// the spooler, the clipboard, the help viewer. The system's own serves until
// a replacement is put in place, and again once it is taken back.
template <typename TService>
class TReplaceable {
public:
  explicit TReplaceable(TService& System) : FSystem(System), FCurrent(&System) {}
  TReplaceable(const TReplaceable&) = delete;
  TReplaceable& operator=(const TReplaceable&) = delete;

  TService& Get() const { return *FCurrent; }
  // Puts Replacement in place (nullptr: the system's again); returns the one that was.
  TService* Replace(TService* Replacement) {
    TService* previous = FCurrent;
    FCurrent = Replacement ? Replacement : &FSystem;
    return previous;
  }

private:
  TService& FSystem;
  TService* FCurrent;
};
