# The products of the joint covariance run on the OpenMP threads of the process.
target_link_libraries(${name} PRIVATE OpenMP::OpenMP_CXX)
