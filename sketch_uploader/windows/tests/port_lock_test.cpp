// The loader's claim on the port, under Wine as on Windows: taken where the
// name is free, and refused, naming the holder, wherever anything else has
// the name, never gone on without.
#include "port_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port_claim.h"
#include "system_ports.h"
#include "upload_failure.h"

namespace brenvale::upload {
namespace {

std::string Refusal(const std::string& port) {
  try {
    LockPort(port);
  } catch (const UploadFailure& failure) {
    return failure.what();
  }
  return "taken";
}

TEST(WindowsPortLockTest, IsTheClaimOfThePortWhateverTheCaseOfItsName) {
  const auto lock = LockPort("com4");
  ASSERT_NE(lock, nullptr);
  const std::string self =
      "brenvale-carica-sketch (PID " + std::to_string(GetCurrentProcessId()) + ")";
  EXPECT_EQ(PortClaimHolder(4), self);
  EXPECT_EQ(KnownHolders("COM4"), std::vector<std::string>{});  // its own
  EXPECT_NE(Refusal("COM4").find("la porta è già usata da " + self + "."), std::string::npos);
}

TEST(WindowsPortLockTest, ANameThatAnotherKindOfObjectHasIsHeldByWhoeverMadeIt) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, L"Local\\Brenvale.porta.COM4");
  ASSERT_NE(event, nullptr);
  const std::string refusal = Refusal("COM4");
  EXPECT_EQ(refusal.rfind("Impossibile usare la porta COM4: la porta è già usata da chi ha creato "
                          "il nome Local\\Brenvale.porta.COM4.",
                          0),
            0u)
      << refusal;
  EXPECT_EQ(KnownHolders("COM4"),
            std::vector<std::string>{"chi ha creato il nome Local\\Brenvale.porta.COM4"});
  CloseHandle(event);
  EXPECT_EQ(Refusal("COM4"), "taken");
}

}  // namespace
}  // namespace brenvale::upload
