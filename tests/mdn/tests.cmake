set_target_properties(tst_mdn PROPERTIES AUTOMOC ON)
