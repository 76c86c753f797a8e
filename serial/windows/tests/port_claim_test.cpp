// The ports' claims, under Wine as on Windows: made where the name is free,
// and held, by whoever made the name, wherever it is taken by anything that
// is no claim with a holder's name in it. Brenvale's open refuses such a
// port before it opens it.
#include "port_claim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "mscomm.h"
#include "serial_error.h"
#include "serial_port.h"

namespace brenvale {
namespace {

const std::string kMaker = "chi ha creato il nome Local\\Brenvale.porta.COM4";

// A mapping of that name, as a claim of another program, with its holder's
// name written or not yet.
HANDLE OtherClaim(const std::string& holder) {
  HANDLE claim = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 256,
                                    PortClaimName(4).c_str());
  if (auto* view = static_cast<char*>(MapViewOfFile(claim, FILE_MAP_WRITE, 0, 0, 0))) {
    std::memcpy(view, holder.c_str(), holder.size() + 1);
    UnmapViewOfFile(view);
  }
  return claim;
}

// What may be at the claim's name, from another program, and who the
// claim is then held by.
struct Squatter {
  std::string name;
  std::function<HANDLE()> make;
  std::string holder;
};

const Squatter kSquatters[] = {
    {"another program's claim", [] { return OtherClaim("brenvale-carica-sketch (PID 42)"); },
     "brenvale-carica-sketch (PID 42)"},
    {"a claim whose holder has not written its name yet", [] { return OtherClaim(""); }, kMaker},
    {"an event", [] { return CreateEventW(nullptr, TRUE, FALSE, PortClaimName(4).c_str()); },
     kMaker},
    {"a mutex", [] { return CreateMutexW(nullptr, FALSE, PortClaimName(4).c_str()); }, kMaker},
    {"a semaphore", [] { return CreateSemaphoreW(nullptr, 0, 1, PortClaimName(4).c_str()); },
     kMaker},
};

TEST(PortClaimTest, IsNamedForThePortsNumber) {
  EXPECT_EQ(PortClaimName(4), L"Local\\Brenvale.porta.COM4");
  EXPECT_EQ(PortClaimName(12), L"Local\\Brenvale.porta.COM12");
}

TEST(PortClaimTest, AFreeNameIsClaimedAndNamesItsHolderUntilClosed) {
  const PortClaim claim = ClaimPort(4, "Brenvale (PID 7)");
  ASSERT_NE(claim.handle, nullptr);
  EXPECT_EQ(PortClaimHolder(4), "Brenvale (PID 7)");
  const PortClaim second = ClaimPort(4, "brenvale-carica-sketch (PID 8)");
  EXPECT_EQ(second.handle, nullptr);
  EXPECT_EQ(second.holder, "Brenvale (PID 7)");
  CloseHandle(claim.handle);
  EXPECT_EQ(PortClaimHolder(4), "");
}

TEST(PortClaimTest, ANameTakenByAnythingIsHeldAndNeverClaimed) {
  for (const Squatter& squatter : kSquatters) {
    SCOPED_TRACE(squatter.name);
    HANDLE taken = squatter.make();
    ASSERT_NE(taken, nullptr);
    const PortClaim claim = ClaimPort(4, "Brenvale (PID 7)");
    EXPECT_EQ(claim.handle, nullptr);
    EXPECT_EQ(claim.holder, squatter.holder);
    EXPECT_EQ(PortClaimHolder(4), squatter.holder);
    if (claim.handle != nullptr) {
      CloseHandle(claim.handle);
    }
    CloseHandle(taken);
    EXPECT_EQ(PortClaimHolder(4), "");
  }
}

// The claim comes before the open: a port whose claim cannot be made is
// reported busy, naming the holder, whether or not COM4 exists at all.
TEST(PortClaimTest, BrenvaleRefusesAPortWhoseClaimItCannotMakeWithoutOpeningIt) {
  for (const Squatter& squatter : kSquatters) {
    SCOPED_TRACE(squatter.name);
    HANDLE taken = squatter.make();
    MSComm component(std::make_unique<Win32SerialPort>(std::chrono::milliseconds::zero()));
    component.SetCommPort(4);
    try {
      component.SetPortOpen(true);
      ADD_FAILURE() << "opened";
    } catch (const SerialError& error) {
      EXPECT_EQ(error.kind(), SerialError::Kind::kBusy);
      EXPECT_EQ(error.report().problem, "La porta COM4 è già usata da " + squatter.holder + ".");
      EXPECT_NE(error.report().details.find(
                    "Dettagli: la porta è bloccata dal nome Local\\Brenvale.porta.COM4"),
                std::string::npos)
          << error.report().details;
    }
    EXPECT_FALSE(component.PortOpen());
    CloseHandle(taken);
  }
}

// Its own claim goes with an open that failed: here there is no COM4.
TEST(PortClaimTest, AnOpenThatFailsLeavesNoClaim) {
  MSComm component(std::make_unique<Win32SerialPort>(std::chrono::milliseconds::zero()));
  component.SetCommPort(99);
  EXPECT_THROW(component.SetPortOpen(true), SerialError);
  EXPECT_EQ(PortClaimHolder(99), "");
}

}  // namespace
}  // namespace brenvale
