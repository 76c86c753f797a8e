// Echo: sends back every byte it gets, at ECHO_BAUD, for timing the
// emulated Uno's serial line.
void setup() { Serial.begin(ECHO_BAUD); }

void loop() {
  while (Serial.available() > 0) {
    Serial.write(static_cast<uint8_t>(Serial.read()));
  }
}
