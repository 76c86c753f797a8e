// Dimmer: the sketch for the Arduino Uno that Brenvale drives. It reads the
// decimal digits that the program writes at 9600 baud, 8N1, and sets the PWM
// duty of pin 9 to their value. Entries have no terminator: the program
// writes an entry's digits back to back and keeps the line quiet for at
// least 50 ms before the next, so a pause of 20 ms ends an entry.
//
// Writing a sketch of your own: Serial.parseInt() and Serial.readString()
// wait 1 s for more digits by default, so two entries less than a second
// apart merge there ("128" then "Azzera" reads 1280, full power). Call
// Serial.setTimeout(20) in setup() first, or end an entry on a 20 ms pause
// as this sketch does.

const uint8_t kPwmPin = 9;
// At 9600 baud a byte takes about 1 ms; 20 ms of silence is the end of an entry.
const unsigned long kEntryGapMs = 20;
const unsigned int kMaxDuty = 255;

unsigned int entryValue = 0;  // saturates just above kMaxDuty
bool inEntry = false;
unsigned long lastByteMs = 0;

void endEntry() {
  if (inEntry) {
    analogWrite(kPwmPin, entryValue > kMaxDuty ? kMaxDuty : entryValue);
  }
  inEntry = false;
  entryValue = 0;
}

void setup() {
  pinMode(kPwmPin, OUTPUT);
  Serial.begin(9600);
}

void loop() {
  while (Serial.available() > 0) {
    const int c = Serial.read();
    lastByteMs = millis();
    if (c >= '0' && c <= '9') {
      inEntry = true;
      entryValue = entryValue * 10 + static_cast<unsigned int>(c - '0');
      if (entryValue > kMaxDuty) {
        entryValue = kMaxDuty + 1;
      }
    } else {
      endEntry();  // anything but a digit ends the entry and is itself ignored
    }
  }
  if (inEntry && millis() - lastByteMs >= kEntryGapMs) {
    endEntry();
  }
}
