-- Scores for one, two and three stars, by level.
level01 = { 6000, 12000, 18000 }
level02 = { 9000, 17000, 25000 }
level03 = { 10000, 20000, 30000 }
level04 = { 12000, 24000, 34000 }
level05 = { 15000, 28000, 40000 }
level06 = { 16000, 30000, 44000 }
