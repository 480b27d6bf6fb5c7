patc
Drums
DR
Kick
Snare
