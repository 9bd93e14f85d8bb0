/*
 * Animates a picture by moving its colours and leaving its pixels alone. Each pass of
 * RotatePalette shifts the stored palette by one place, writes all 256 registers, waits, and then
 * looks for a key, until 'q' ends it. The shift is made in s.palette itself, so the colours stay
 * turned afterwards.
 */
#include "colour/rotation.h"

#include "colour/palette.h"

namespace velomi {

i16 RotationDelayOfKey(u8 key, i16 current) {
  switch (key) {
    case '1': return 140;
    case '2': return 120;
    case '3': return 100;
    case '4': return 80;
    case '5': return 60;
    case '6': return 40;
    case '7': return 20;
    case '8': return 10;
    case '9': return 5;
    case '0': return 0;
    default: return current;
  }
}

void RotateColoursOnce(PaletteStore& p) {
  // Colour 0 stays put; colour 1 is saved because the loop overwrites it, and it returns as 255.
  // After 255 calls the palette is as before.
  const u8 red = p.red[1], green = p.green[1], blue = p.blue[1];
  for (int i = 1; i <= 254; ++i) {
    p.red[i] = p.red[i + 1];
    p.green[i] = p.green[i + 1];
    p.blue[i] = p.blue[i + 1];
  }
  p.red[255] = red;
  p.green[255] = green;
  p.blue[255] = blue;
}

void RotatePalette(ProgramState& s, Platform& io) {
  s.zoomAccepted = 0;
  i16 rotationDelay = kStartRotationDelay;
  PaletteStore& p = s.palette;
  const ActivityScope here(io, Activity::kRotation);
  do {
    io.activities.Value(rotationDelay);
    RotateColoursOnce(p);
    for (int i = 0; i <= 255; ++i) SetColourRegister(io, static_cast<u8>(i), p.red[i], p.green[i], p.blue[i]);
    // The delay is doubled here: key '1' gives 140, so 280 is passed.
    io.Delay(Low16(2 * rotationDelay));
    WaitForRetrace(io);
    if (io.KeyPressed()) {
      s.lastKey = io.ReadKey();
      rotationDelay = RotationDelayOfKey(s.lastKey, rotationDelay);
    }
  } while (s.lastKey != 'q');
}

void WaitForRetrace(Platform& io) { io.WaitForRetrace(); }

}  // namespace velomi
