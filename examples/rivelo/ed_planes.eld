! Electron-diffraction planes of an orthorhombic crystal, a tilt series about b*
camera_constant 1.0
angular_tolerance 2.0
reciprocal_length_tolerance 0.002
reciprocal_bases
  0.14085   0.11628   90.0000   -0.0000  P  ! zone [1 0 0]
  0.14085   0.18519   90.0000  -90.0000  P  ! zone [0 0 1]
  0.14085   0.21866   90.0000  -57.8750  P  ! zone [1 0 1]
  0.14085   0.21866   90.0000   57.8750  P  ! zone [1 0 -1]
  0.14085   0.29728   90.0000  -38.5302  P  ! zone [2 0 1]
  0.14085   0.38819   90.0000  -72.5701  P  ! zone [1 0 2]
end_reciprocal_bases
