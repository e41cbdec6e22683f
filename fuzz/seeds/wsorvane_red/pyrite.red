TITLE Pyrite FeS2, X-ray intensities of all equivalents with noise
INPFIL pyrite.hkl
OUTFIL pyrite
CELL 5.417 5.417 5.417 90 90 90
WAVE 0.71073
SPGR P a -3
HKL_T 1
