# A kitchen ticket to a network thermal printer (fake, on loopback) through
# the outbox, measured from "Gravar".
add_executable(bench_impressoras ${CMAKE_CURRENT_LIST_DIR}/bench_impressoras.cpp)
target_link_libraries(bench_impressoras PRIVATE vuvavir_loja_bench Qt6::Test Qt6::Network)
target_include_directories(bench_impressoras PRIVATE ${CMAKE_SOURCE_DIR}/tests)
