! The lines of the symmetry block of a phase with displacement matrices, as the edit
! descriptors of the control file print them: the counts line (5I4), an operator line
! (3(3I4,F12.6)) and two matrix lines (9I4,F12.6). The writer's test pins this output.
!   gfortran block_lines.f90 -o /tmp/block_lines && /tmp/block_lines
program block_lines
  implicit none
  write(*,'(5I4)') 4, 1, 2, 1, 1
  write(*,'(3(3I4,F12.6))') -1, 0, 0, 0.0, 0, 1, 0, 0.5, 0, 0, -1, 0.5
  write(*,'(9I4,F12.6)') 0, -1, 0, 1, -1, 0, 0, 0, 1, 0.25
  write(*,'(9I4,F12.6)') -1, 0, 0, 0, 1, 0, 0, 0, -1, -0.333333
end program block_lines
